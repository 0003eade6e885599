#include "board/state_file.h"

#include "serial/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kMagic = "korvano-board-state 1";

std::string HexLine(const std::uint8_t* data, int n)
{
    std::string s;
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", data[i]);
        s += b;
    }
    return s;
}

// FNV-1a over the text, so that a changed digit is noticed.
std::uint32_t Check(const std::string& text)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// "KEY b b b": exactly n hex bytes after the key.
bool ParseBytes(const std::string& line, const std::string& key, std::uint8_t* out, int n)
{
    std::istringstream in(line);
    std::string word;
    if (!key.empty()) {
        if (!(in >> word) || word != key) return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!(in >> word) || word.size() != 2) return false;
        char* end = nullptr;
        const long v = std::strtol(word.c_str(), &end, 16);
        if (*end != '\0' || v < 0 || v > 255) return false;
        out[i] = static_cast<std::uint8_t>(v);
    }
    return !(in >> word);
}

}  // namespace

std::string FormatState(const ChipMemory& m)
{
    std::string s = std::string(kMagic) + "\n";
    s += "signature " + HexLine(m.signature.data(), 3) + "\n";
    s += "calibration " + HexLine(m.calibration.data(), 2) + "\n";
    const std::uint8_t fuses[2] = {m.fuseLow, m.fuseHigh};
    s += "fuses " + HexLine(fuses, 2) + "\n";
    s += "lock " + HexLine(&m.lock, 1) + "\n";
    s += "flash\n";
    for (int p = 0; p < kFlashSize / 32; ++p) s += HexLine(&m.flash[32 * p], 32) + "\n";
    s += "eeprom\n";
    for (int p = 0; p < kEepromSize / 32; ++p) s += HexLine(&m.eeprom[32 * p], 32) + "\n";
    char check[32];
    std::snprintf(check, sizeof check, "check %08X\n", Check(s));
    return s + check;
}

StateLoad ParseState(const std::string& text, ChipMemory& memory, std::string& why)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto refuse = [&](const std::string& reason) {
        why = reason;
        return StateLoad::Refused;
    };
    if (lines.empty() || lines[0] != kMagic) return refuse("not a board state file");
    constexpr std::size_t kLines = 1 + 4 + 1 + kFlashSize / 32 + 1 + kEepromSize / 32 + 1;
    if (lines.size() != kLines) return refuse("damaged (wrong number of lines)");
    ChipMemory m;
    std::uint8_t fuses[2];
    std::size_t at = 1;
    bool ok = ParseBytes(lines[at++], "signature", m.signature.data(), 3) &&
              ParseBytes(lines[at++], "calibration", m.calibration.data(), 2) &&
              ParseBytes(lines[at++], "fuses", fuses, 2) &&
              ParseBytes(lines[at++], "lock", &m.lock, 1) && lines[at++] == "flash";
    for (int p = 0; ok && p < kFlashSize / 32; ++p) ok = ParseBytes(lines[at++], "", &m.flash[32 * p], 32);
    ok = ok && lines[at++] == "eeprom";
    for (int p = 0; ok && p < kEepromSize / 32; ++p) ok = ParseBytes(lines[at++], "", &m.eeprom[32 * p], 32);
    if (!ok) return refuse("damaged (line " + std::to_string(at) + ")");
    m.fuseLow = fuses[0];
    m.fuseHigh = fuses[1];
    const std::string again = FormatState(m);
    if (again.substr(again.rfind("check ")) != lines.back() + "\n") return refuse("damaged (check sum)");
    const ChipMemory fresh;
    if (m.signature != fresh.signature)
        return refuse("holds a chip with signature " + HexLine(m.signature.data(), 3) +
                      ", not an ATtiny13 (1E 90 07)");
    memory = m;
    return StateLoad::Loaded;
}

StateLoad LoadState(const std::string& path, ChipMemory& memory, std::string& error)
{
    // Never through a link, never waiting on a FIFO or a device.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return StateLoad::Missing;
        error = "board state file " + path + ": " +
                (errno == ELOOP ? std::string("is a symbolic link; name the file itself") : std::strerror(errno));
        return StateLoad::Refused;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "board state file " + path + ": not a regular file; left unchanged";
        return StateLoad::Refused;
    }
    // A state file is about 3.3 KB; read a little more to notice a longer one.
    std::string text(8192, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "board state file " + path + ": " + std::strerror(errno);
            ::close(fd);
            return StateLoad::Refused;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    std::string why;
    if (ParseState(text, memory, why) == StateLoad::Loaded) return StateLoad::Loaded;
    error = "board state file " + path + ": " + why + "; left unchanged";
    return StateLoad::Refused;
}

bool SaveState(const std::string& path, const ChipMemory& memory, std::string& error)
{
    return ReplaceFile(path, FormatState(memory), FileReplace::Always, error);
}
