#include "frame/port_setting.h"

#include "serial/serial_line.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int PortNumber = 1;

namespace {
int checked = 0;
}

std::string ModeText(int port, const std::string& baud)
{
    return "COM" + std::to_string(port) + ":" + baud + ",N,8,1";
}

PortSource ReadPortSetting()
{
    PortNumber = 1;
    // Non-blocking: opening a FIFO must not wait for a writer.
    const int fd = ::open(kSettingsFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? PortSource::NoFile : PortSource::NotReadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return PortSource::NotReadable;
    }
    // Only the fourth character counts: four bytes are all that can matter.
    char head[4];
    std::size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;   // a read error leaves the line as far as it came
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    PortNumber = PortFromSettingText(std::string(head, got));
    return PortSource::File;
}

int PortFromSettingText(const std::string& head)
{
    const std::string line = head.substr(0, head.find('\n'));
    return line.size() >= 4 && line[3] >= '0' && line[3] <= '9' ? line[3] - '0' : 0;
}

bool WritePortSetting()
{
    const int fd = ::open(kSettingsFile, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    const std::string line = "COM" + std::to_string(PortNumber) + "\r\n";
    const bool wrote = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool closed = ::close(fd) == 0;
    return wrote && closed;
}

int OpenSelectedPort(const ToolPortMode& mode)
{
    CloseCom();
    checked = 0;
    int result = 0;
    if (PortNumber >= 1 && PortNumber <= 9) {
        result = OpenCom(ModeText(PortNumber, mode.baud));
        if (result == 1) checked = PortNumber;
    }
    SetTimeouts(mode.timeout);
    SetRts(1);
    if (mode.dtrOn) SetDtr(1);
    return result;
}

int CheckedPort() { return checked; }

int ChoosePort(int n, const ToolPortMode& mode)
{
    PortNumber = n;
    const int result = OpenSelectedPort(mode);
    if (result == 0) PortNumber = 0;
    return result;
}
