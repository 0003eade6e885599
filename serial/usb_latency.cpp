/*
 * Finds which driver stands behind a tty and keeps its latency timer at 1 ms for a while, working
 * on small sysfs files below a root the caller gives. LowerLatency reads the timer, writes it only
 * when it is above 1, and returns a record of what it did. That record is the only state, so the
 * caller has to keep it and hand it to RestoreLatency.
 */
#include "serial/usb_latency.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string SysDevice(const std::string& root, const std::string& ttyName)
{
    // Joined without a separator, so root must end in a slash: "/" and "ttyUSB0" give
    // /sys/class/tty/ttyUSB0/device.
    return root + "sys/class/tty/" + ttyName + "/device";
}

// A small sysfs attribute: the first line, at most 32 bytes; false when
// it cannot be read.
bool ReadAttribute(const std::string& path, std::string& text)
{
    // O_NOFOLLOW refuses a link only as the last path component; links among the folders are still
    // followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[33];
    const ssize_t n = ::read(fd, buf, 32);
    ::close(fd);
    if (n <= 0) return false;
    text.assign(buf, static_cast<std::size_t>(n));
    if (const auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    return true;
}

bool WriteAttribute(const std::string& path, int value)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = std::to_string(value) + "\n";
    const bool wrote = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close comes first in the condition so that the descriptor is released even after a failed or
    // short write.
    return ::close(fd) == 0 && wrote;
}

}  // namespace

std::string TtyDriver(const std::string& root, const std::string& ttyName)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(SysDevice(root, ttyName) + "/driver", ec);
    return ec ? std::string() : target.filename().string();
}

std::string TtyNameOf(const std::string& device)
{
    std::error_code ec;
    const fs::path real = fs::canonical(device, ec);
    // A path that does not resolve, such as an unplugged device, still yields its own last
    // component.
    return (ec ? fs::path(device) : real).filename().string();
}

LatencyChange LowerLatency(const std::string& root, const std::string& ttyName)
{
    LatencyChange change;
    const std::string path = SysDevice(root, ttyName) + "/latency_timer";
    std::string text;
    if (!ReadAttribute(path, text)) return change;
    char* end = nullptr;
    const long ms = std::strtol(text.c_str(), &end, 10);
    // Text without digits or a value outside 0 to 255 returns the record with an empty path, just
    // as a missing timer does.
    if (end == text.c_str() || ms < 0 || ms > 255) return change;
    change.path = path;
    change.previous = static_cast<int>(ms);
    // At 0 or 1 the path and value are reported but both flags stay false, so RestoreLatency
    // writes nothing.
    if (ms <= 1) return change;
    change.lowered = WriteAttribute(path, 1);
    change.locked = !change.lowered;
    return change;
}

void RestoreLatency(const LatencyChange& change)
{
    if (change.lowered) static_cast<void>(WriteAttribute(change.path, change.previous));
}

std::string LatencyNote(const std::string& ttyName, int latencyMs)
{
    return kLatencyNotePieces[0] + ttyName + kLatencyNotePieces[1] + std::to_string(latencyMs) + kLatencyNotePieces[2];
}

std::string WindowsLatencyNote(const std::string& portName, int latencyMs)
{
    return kLatencyNotePieces[0] + portName + kLatencyNotePieces[1] + std::to_string(latencyMs) + kLatencyNotePieces[3];
}
