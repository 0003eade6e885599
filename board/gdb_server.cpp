#include "board/gdb_server.h"

#include "board/running_chip.h"
#include "board/virtual_board.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr long kData = 0x800000, kEeprom = 0x810000;
constexpr std::size_t kMostIn = 2 * 0x1000;   // twice the PacketSize offered
constexpr int kSreg = 32, kSp = 33, kPc = 34;   // avr-gdb's register numbers

const char kHex[] = "0123456789abcdef";

std::string Hex(unsigned value, int bytes)   // little-endian, as gdb reads registers
{
    std::string text;
    for (int i = 0; i < bytes; ++i, value >>= 8) {
        text += kHex[(value >> 4) & 15];
        text += kHex[value & 15];
    }
    return text;
}

int Nibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Little-endian bytes from hex; false on anything else.
bool Bytes(const std::string& hex, std::string& out)
{
    if (hex.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = Nibble(hex[i]), lo = Nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi << 4 | lo);
    }
    return true;
}

bool Number(const std::string& text, long& value, int base = 16)
{
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, base);
    return *end == 0 && value >= 0;
}

}  // namespace

bool ParseGdbPort(const std::string& text, int& port, std::string& error)
{
    long value = 0;
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || !Number(text, value, 10) || value < 1 || value > 65535) {
        error = "\"" + text + "\": use a TCP port from 1 to 65535 (1234)";
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

bool GdbServer::Start(int port, std::string& error)
{
    Stop();
    if (!socket_.Listen(port, error)) return false;
    board_.GetTrace().Add(board_.Now(), TraceKind::Note,
                          "avr-gdb served on 127.0.0.1:" + std::to_string(socket_.Port()));
    return true;
}

void GdbServer::Stop()
{
    if (!socket_.Listening()) return;
    if (socket_.Connected()) Detach();
    socket_.Close();
    board_.GetTrace().Add(board_.Now(), TraceKind::Note, "avr-gdb no longer served");
}

void GdbServer::Poll()
{
    if (!socket_.Listening()) return;
    if (!socket_.Connected()) {
        if (!socket_.Accept()) return;
        // gdb holds the chip from its first packet on.
        in_.clear();
        running_ = false;
        board_.Pause();
        board_.GetTrace().Add(board_.Now(), TraceKind::Note, "avr-gdb attached: the chip is paused");
    }
    if (!socket_.Receive(in_)) {
        // gdb went away without detaching: the chip runs on.
        Detach();
        return;
    }
    while (!in_.empty()) {
        const char c = in_[0];
        if (c == '+' || c == '-') {   // acknowledgements
            in_.erase(0, 1);
            continue;
        }
        if (c == 0x03) {   // ^C: stop the chip
            in_.erase(0, 1);
            if (running_) {
                board_.Pause();
                signal_ = 2;
            }
            continue;
        }
        if (c != '$') {
            in_.erase(0, 1);
            continue;
        }
        const std::size_t hash = in_.find('#');
        if (hash == std::string::npos && in_.size() > kMostIn) {
            in_.clear();   // longer than any packet gdb sends us: dropped
            break;
        }
        if (hash == std::string::npos || in_.size() < hash + 3) break;   // not whole yet
        const std::string body = in_.substr(1, hash - 1);
        unsigned sum = 0;
        for (char b : body) sum += static_cast<unsigned char>(b);
        const bool good = Nibble(in_[hash + 1]) * 16 + Nibble(in_[hash + 2]) == static_cast<int>(sum & 0xFF);
        in_.erase(0, hash + 3);
        if (!socket_.Send(good ? "+" : "-")) return;
        if (good) Handle(body);
        if (!socket_.Connected()) return;
    }
    if (running_) {
        board_.CatchUp();
        if (board_.Speed().Paused()) {
            running_ = false;
            Reply(StopReply());
            signal_ = 5;
        }
    }
}

void GdbServer::Reply(const std::string& body)
{
    unsigned sum = 0;
    for (char b : body) sum += static_cast<unsigned char>(b);
    char tail[4];
    std::snprintf(tail, sizeof tail, "#%02x", sum & 0xFF);
    socket_.Send("$" + body + tail);
}

std::string GdbServer::StopReply()
{
    const RunningChip* runner = board_.Runner();
    if (runner && runner->Halted() == AvrCore::Halt::Watch) {
        char text[48];
        std::snprintf(text, sizeof text, "T05watch:%lx;", kData + runner->WatchHit());
        return text;
    }
    return signal_ == 2 ? "S02" : "S05";
}

void GdbServer::Handle(const std::string& packet)
{
    const char kind = packet.empty() ? 0 : packet[0];
    if (kind == 'c') {
        Resume();
        return;
    }
    if (kind == 's') {
        std::string why;
        board_.Step(why);   // without a program the chip stands: stopped at once
        Reply("S05");
        return;
    }
    if (kind == 'D') {
        Reply("OK");
        Detach();
        return;
    }
    if (kind == 'k') {
        // No chip to kill on a board: gdb leaves, the chip runs on.
        Detach();
        return;
    }
    Reply(Answer(packet));
}

std::string GdbServer::Answer(const std::string& packet)
{
    const char kind = packet.empty() ? 0 : packet[0];
    const std::string rest = packet.substr(packet.empty() ? 0 : 1);
    if (packet.rfind("qSupported", 0) == 0) return "PacketSize=1000";
    if (packet == "qAttached") return "1";
    if (packet == "qC") return "QC1";
    if (packet == "qfThreadInfo") return "m1";
    if (packet == "qsThreadInfo") return "l";
    if (packet == "?") return StopReply();
    if (kind == 'H') return "OK";
    if (kind == 'g') return ReadRegisters();
    if (kind == 'G') return WriteRegisters(rest) ? "OK" : "E01";
    if (kind == 'p') {
        long n = 0;
        return Number(rest, n) ? ReadRegister(static_cast<int>(n)) : "E01";
    }
    if (kind == 'P') {
        const std::size_t eq = rest.find('=');
        long n = 0;
        if (eq == std::string::npos || !Number(rest.substr(0, eq), n)) return "E01";
        return WriteRegister(static_cast<int>(n), rest.substr(eq + 1)) ? "OK" : "E01";
    }
    if (kind == 'm' || kind == 'M') {
        const std::size_t comma = rest.find(',');
        const std::size_t colon = rest.find(':');
        long address = 0, length = 0;
        if (comma == std::string::npos || !Number(rest.substr(0, comma), address)) return "E01";
        const std::string count = rest.substr(comma + 1, kind == 'M' ? colon - comma - 1 : std::string::npos);
        if (!Number(count, length) || length > 0x400) return "E01";
        if (kind == 'm') return ReadMemory(address, length);
        if (colon == std::string::npos || rest.size() - colon - 1 != static_cast<std::size_t>(2 * length)) return "E01";
        return WriteMemory(address, rest.substr(colon + 1)) ? "OK" : "E01";
    }
    if (kind == 'Z' || kind == 'z') return Point(packet, kind == 'Z');
    return "";   // not supported (vCont?, vMustReplyEmpty, qTStatus, ...)
}

std::string GdbServer::ReadRegisters()
{
    std::string text;
    for (int n = 0; n <= kPc; ++n) text += ReadRegister(n);
    return text;
}

bool GdbServer::WriteRegisters(const std::string& hex)
{
    // r0..r31, SREG, SP (2 bytes), PC (4 bytes).
    if (hex.size() != 2 * 39) return false;
    for (int n = 0; n <= kSreg; ++n)
        if (!WriteRegister(n, hex.substr(static_cast<std::size_t>(2 * n), 2))) return false;
    return WriteRegister(kSp, hex.substr(66, 4)) && WriteRegister(kPc, hex.substr(70, 8));
}

std::string GdbServer::ReadRegister(int n)
{
    RunningChip* runner = board_.Runner();
    AvrCore* core = runner ? runner->Core() : nullptr;
    const int bytes = n == kPc ? 4 : n == kSp ? 2 : 1;
    if (n < 0 || n > kPc) return "E01";
    if (!core) return std::string(static_cast<std::size_t>(2 * bytes), 'x');   // no chip runs: unavailable
    if (n == kPc) return Hex(core->Pc(), 4);
    if (n == kSp) return Hex(core->Sp(), 2);
    return Hex(core->DataByte(n == kSreg ? 0x5F : n), 1);
}

bool GdbServer::WriteRegister(int n, const std::string& hex)
{
    RunningChip* runner = board_.Runner();
    AvrCore* core = runner ? runner->Core() : nullptr;
    std::string bytes;
    if (!core || n < 0 || n > kPc || !Bytes(hex, bytes) || bytes.empty()) return false;
    unsigned value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    if (n == kPc)
        core->SetPc(static_cast<std::uint16_t>(value));
    else if (n == kSp)
        core->SetSp(static_cast<std::uint16_t>(value));
    else
        core->SetDataByte(n == kSreg ? 0x5F : n, static_cast<std::uint8_t>(value));
    return true;
}

std::string GdbServer::ReadMemory(long address, long length)
{
    RunningChip* runner = board_.Runner();
    AvrCore* core = runner ? runner->Core() : nullptr;
    const ChipMemory& mem = board_.GetChip().Memory();
    std::string text;
    for (long a = address; a < address + length; ++a) {
        if (a < kData) {
            if (a >= static_cast<long>(mem.flash.size())) break;
            text += Hex(mem.flash[static_cast<std::size_t>(a)], 1);
        } else if (a < kEeprom) {
            if (!core || a - kData >= core->DataBytes()) break;
            text += Hex(core->DataByte(static_cast<int>(a - kData)), 1);
        } else {
            if (a - kEeprom >= static_cast<long>(mem.eeprom.size())) break;
            const std::uint8_t* ee = core ? core->Eeprom() : nullptr;
            text += Hex(ee ? ee[a - kEeprom] : mem.eeprom[static_cast<std::size_t>(a - kEeprom)], 1);
        }
    }
    // Nothing readable there: an error, as gdb expects; else what there is.
    return text.empty() && length > 0 ? "E01" : text;
}

bool GdbServer::WriteMemory(long address, const std::string& hex)
{
    RunningChip* runner = board_.Runner();
    AvrCore* core = runner ? runner->Core() : nullptr;
    std::string bytes;
    // The data space of the running chip only: the flash and EEPROM are
    // written by the tools (so that the state file keeps them).
    if (!core || !Bytes(hex, bytes) || address < kData || address >= kEeprom) return false;
    const long from = address - kData;
    if (from + static_cast<long>(bytes.size()) > core->DataBytes()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        core->SetDataByte(static_cast<int>(from) + static_cast<int>(i), static_cast<std::uint8_t>(bytes[i]));
    return true;
}

std::string GdbServer::Point(const std::string& packet, bool set)
{
    // Z<type>,<address>,<kind or length>
    RunningChip* runner = board_.Runner();
    const std::size_t first = packet.find(','), second = packet.find(',', first + 1);
    long address = 0, length = 0;
    if (packet.size() < 2 || first != 2 || second == std::string::npos ||
        !Number(packet.substr(first + 1, second - first - 1), address) ||
        !Number(packet.substr(second + 1), length))
        return "E01";
    const char type = packet[1];
    if (type != '0' && type != '2') return "";   // hardware breakpoints, read and access watchpoints: not here
    if (!runner) return "E01";
    if (type == '0') {
        if (address >= static_cast<long>(board_.GetChip().Memory().flash.size())) return "E01";
        runner->SetBreakpoint(static_cast<int>(address), set);
        return "OK";
    }
    // On the running chip's data space only (so that the set stays small).
    const AvrCore* core = runner->Core();
    if (!core || address < kData || length < 1 || length > 8 || address - kData + length > core->DataBytes())
        return "E01";
    for (long i = 0; i < length; ++i) runner->SetWatch(static_cast<int>(address - kData + i), set);
    return "OK";
}

void GdbServer::Resume()
{
    running_ = true;
    signal_ = 5;
    board_.Resume();
}

void GdbServer::Detach()
{
    running_ = false;
    if (RunningChip* runner = board_.Runner()) {
        runner->ClearBreakpoints();
        runner->ClearWatches();
    }
    socket_.Drop();
    board_.Resume();
    board_.GetTrace().Add(board_.Now(), TraceKind::Note, "avr-gdb detached: the chip runs on");
}
