#include "board/state_file.h"

#include "files/file_layer.h"
#include "files/replace_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kMagic = "korvano-board-state 1";
constexpr const char* kJumperOpen = "jumper open";

std::string HexLine(const std::uint8_t* data, int n)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(3 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kDigits[data[i] >> 4];
        s += kDigits[data[i] & 15];
    }
    return s;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The next blank-separated word of line from at on; empty at the end.
std::string_view Word(std::string_view line, std::size_t& at)
{
    while (at < line.size() && Blank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !Blank(line[at])) ++at;
    return line.substr(start, at - start);
}

// FNV-1a over the text, so that a changed digit is noticed.
std::uint32_t Check(const std::string& text)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// "KEY b b b": exactly n bytes of two hex digits each after the key,
// separated by blanks.
bool ParseBytes(std::string_view line, std::string_view key, std::uint8_t* out, int n)
{
    std::size_t at = 0;
    if (!key.empty() && Word(line, at) != key) return false;
    for (int i = 0; i < n; ++i) {
        const std::string_view word = Word(line, at);
        if (word.size() != 2) return false;
        const int hi = HexDigit(word[0]), lo = HexDigit(word[1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<std::uint8_t>(16 * hi + lo);
    }
    return Word(line, at).empty();
}

}  // namespace

std::string FormatState(const ChipMemory& m, bool jumperOpen)
{
    const Part& part = m.GetPart();
    std::string s = std::string(kMagic) + "\n";
    // An ATtiny13's file stays as it always was (older tools read it).
    if (&part != &Attiny13()) s += "part " + std::string(part.id) + "\n";
    s += "signature " + HexLine(m.signature.data(), 3) + "\n";
    s += "calibration " + HexLine(m.calibration.data(), 2) + "\n";
    const std::uint8_t fuses[3] = {m.fuseLow, m.fuseHigh, m.fuseExtended};
    s += "fuses " + HexLine(fuses, part.fuseBytes) + "\n";
    s += "lock " + HexLine(&m.lock, 1) + "\n";
    s += "flash\n";
    for (std::size_t at = 0; at < m.flash.size(); at += 32) s += HexLine(&m.flash[at], 32) + "\n";
    s += "eeprom\n";
    for (std::size_t at = 0; at < m.eeprom.size(); at += 32) s += HexLine(&m.eeprom[at], 32) + "\n";
    // RES at GND, the default, adds nothing: such a file is as it always was.
    if (jumperOpen) s += std::string(kJumperOpen) + "\n";
    char check[32];
    std::snprintf(check, sizeof check, "check %08X\n", Check(s));
    return s + check;
}

namespace {

// The lines of a state file of that part (with the part line or without).
std::size_t LinesOf(const Part& part, bool named)
{
    return 1 + (named ? 1 : 0) + 4 + 1 + static_cast<std::size_t>(part.flashBytes / 32) + 1 +
           static_cast<std::size_t>(part.eepromBytes / 32) + 1;
}

std::size_t MostLines()
{
    std::size_t most = 0;
    for (const Part& p : Parts()) most = std::max(most, LinesOf(p, true));
    return most + 1;   // and the jumper's line
}

}  // namespace

StateLoad ParseState(const std::string& text, ChipMemory& memory, std::string& why, bool* jumperOpen)
{
    // Lines as getline would give them: a last line without its break
    // counts, an empty tail does not.
    std::vector<std::string_view> lines;
    const std::string_view all(text);
    const std::size_t most = MostLines();
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t nl = all.find('\n', at);
        const std::size_t end = nl == std::string_view::npos ? all.size() : nl;
        lines.push_back(all.substr(at, end - at));
        if (lines.size() > most) break;   // more than any state file has
        at = end + 1;
    }
    const auto refuse = [&](const std::string& reason) {
        why = reason;
        return StateLoad::Refused;
    };
    if (lines.empty() || lines[0] != kMagic) return refuse("not a board state file");
    // No part line: an ATtiny13 (every file before the siblings).
    const Part* part = &Attiny13();
    std::size_t at = 1;
    const bool named = lines.size() > 1 && lines[1].substr(0, 5) == "part ";
    if (named) {
        part = PartByName(lines[1].substr(5));
        if (!part || part->id != lines[1].substr(5))
            return refuse("holds an unknown part (" + std::string(lines[1].substr(5)) + ")");
        ++at;
    }
    const std::size_t plain = LinesOf(*part, named);
    const bool open = lines.size() == plain + 1 && lines[plain - 1] == kJumperOpen;
    if (lines.size() != plain + (open ? 1 : 0)) return refuse("damaged (wrong number of lines)");
    ChipMemory m(*part);
    std::uint8_t fuses[3] = {0xFF, 0xFF, 0xFF};
    bool ok = ParseBytes(lines[at++], "signature", m.signature.data(), 3) &&
              ParseBytes(lines[at++], "calibration", m.calibration.data(), 2) &&
              ParseBytes(lines[at++], "fuses", fuses, part->fuseBytes) &&
              ParseBytes(lines[at++], "lock", &m.lock, 1) && lines[at++] == "flash";
    for (std::size_t p = 0; ok && p < m.flash.size(); p += 32) ok = ParseBytes(lines[at++], "", &m.flash[p], 32);
    ok = ok && lines[at++] == "eeprom";
    for (std::size_t p = 0; ok && p < m.eeprom.size(); p += 32) ok = ParseBytes(lines[at++], "", &m.eeprom[p], 32);
    if (!ok) return refuse("damaged (line " + std::to_string(at) + ")");
    m.fuseLow = fuses[0];
    m.fuseHigh = fuses[1];
    m.fuseExtended = fuses[2];
    const std::string again = FormatState(m, open);
    const std::string_view check = std::string_view(again).substr(again.rfind("check "));
    if (check.substr(0, check.size() - 1) != lines.back()) return refuse("damaged (check sum)");
    if (m.signature != part->signature)
        return refuse("holds a chip with signature " + HexLine(m.signature.data(), 3) + ", not an " +
                      std::string(part->name) + " (" + HexLine(part->signature.data(), 3) + ")");
    memory = m;
    if (jumperOpen) *jumperOpen = open;
    return StateLoad::Loaded;
}

StateLoad LoadState(const std::string& path, ChipMemory& memory, std::string& error, bool* jumperOpen)
{
    // Never through a link, never waiting on a FIFO or a device. A state
    // file is about 3.3 KB (an ATtiny85's 26 KB); a much longer one is no
    // state file.
    std::string text;
    FileError read;
    if (!ReadSmallFile(path, 64 * 1024, text, read)) {
        if (read.missing) return StateLoad::Missing;
        error = "board state file " + read.text + "; left unchanged";
        return StateLoad::Refused;
    }
    std::string why;
    if (ParseState(text, memory, why, jumperOpen) == StateLoad::Loaded) return StateLoad::Loaded;
    error = "board state file " + path + ": " + why + "; left unchanged";
    return StateLoad::Refused;
}

bool SaveState(const std::string& path, const ChipMemory& memory, std::string& error, bool jumperOpen)
{
    return ReplaceFile(path, FormatState(memory, jumperOpen), FileReplace::Always, error);
}
