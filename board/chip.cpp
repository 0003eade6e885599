#include "board/chip.h"

#include <cstdio>

namespace {

// The instruction set from the data sheet, bit by bit.
constexpr Instruction kInstructions[] = {
    {Op::ProgEnable, "Programming Enable", "1010.1100 0101.0011 xxxx.xxxx xxxx.xxxx", false},
    {Op::ChipErase, "Chip Erase", "1010.1100 100x.xxxx xxxx.xxxx xxxx.xxxx", false},
    {Op::LoadLow, "Load Program Memory Page low", "0100.0000 000x.xxxx xxxx.aaaa iiii.iiii", false},
    {Op::LoadHigh, "Load Program Memory Page high", "0100.1000 000x.xxxx xxxx.aaaa iiii.iiii", false},
    {Op::WritePage, "Write Program Memory Page", "0100.1100 hhhh.hhha aaaa.xxxx xxxx.xxxx", false},
    {Op::ReadLow, "Read Program Memory low", "0010.0000 hhhh.hhha aaaa.aaaa oooo.oooo", true},
    {Op::ReadHigh, "Read Program Memory high", "0010.1000 hhhh.hhha aaaa.aaaa oooo.oooo", true},
    {Op::LoadEeprom, "Load EEPROM Memory Page", "1100.0001 0000.0000 0000.00aa iiii.iiii", false},
    {Op::WriteEepromPage, "Write EEPROM Memory Page", "1100.0010 00xx.xxxx xxaa.aa00 xxxx.xxxx", false},
    {Op::ReadEeprom, "Read EEPROM Memory", "1010.0000 000x.xxxx xxaa.aaaa oooo.oooo", true},
    {Op::WriteEeprom, "Write EEPROM Memory", "1100.0000 000x.xxxx xxaa.aaaa iiii.iiii", false},
    {Op::ReadLock, "Read Lock bits", "0101.1000 0000.0000 xxxx.xxxx xxoo.oooo", true},
    {Op::WriteLock, "Write Lock bits", "1010.1100 111x.xxxx xxxx.xxxx 11ii.iiii", false},
    {Op::ReadSignature, "Read Signature Byte", "0011.0000 000x.xxxx xxxx.xxaa oooo.oooo", true},
    {Op::WriteFuseLow, "Write Fuse bits", "1010.1100 1010.0000 xxxx.xxxx iiii.iiii", false},
    {Op::WriteFuseHigh, "Write Fuse High bits", "1010.1100 1010.1000 xxxx.xxxx iiii.iiii", false},
    {Op::ReadFuseLow, "Read Fuse bits", "0101.0000 0000.0000 xxxx.xxxx oooo.oooo", true},
    {Op::ReadFuseHigh, "Read Fuse High bits", "0101.1000 0000.1000 xxxx.xxxx oooo.oooo", true},
    {Op::ReadCalibration, "Read Calibration Byte", "0011.1000 000x.xxxx 0000.000a oooo.oooo", true},
    {Op::PollBusy, "Poll RDY/BSY", "1111.0000 0000.0000 xxxx.xxxx xxxx.xxxo", true},
};

// Calls f(pattern character, bit value) for the first three bytes.
template <typename F>
bool EachBit(const char* pattern, const std::uint8_t bytes[3], F f)
{
    int bit = 0;
    for (const char* p = pattern; *p && bit < 24; ++p) {
        if (*p == '.' || *p == ' ') continue;
        if (!f(*p, (bytes[bit / 8] >> (7 - bit % 8)) & 1)) return false;
        ++bit;
    }
    return true;
}

// Whether the fixed bits of the first three bytes match the pattern.
bool Matches(const char* pattern, const std::uint8_t bytes[3])
{
    return EachBit(pattern, bytes, [](char c, int v) { return !((c == '0' && v) || (c == '1' && !v)); });
}

}  // namespace

bool BeyondMemory(const Instruction& in, const std::uint8_t bytes[3])
{
    return !EachBit(in.pattern, bytes, [](char c, int v) { return !(c == 'h' && v); });
}

const Instruction* DecodeInstruction(const std::uint8_t bytes[3])
{
    for (const Instruction& in : kInstructions)
        if (Matches(in.pattern, bytes)) return &in;
    return nullptr;
}

void Chip::Reset()
{
    pageBuffer_.fill(0xFF);
    eepromBuffer_.fill(0xFF);
    eepromLoaded_ = 0;
    busyUntil_ = -1;
}

Chip::Start Chip::MayStart(const Instruction& in, BoardNs at)
{
    if (in.op == Op::PollBusy || !Busy(at)) return Start::Go;
    if (in.reads) return Start::Polling;
    char text[160];
    std::snprintf(text, sizeof text, "busy: %s started %.3f ms into a %.1f ms %s, not carried out",
                  in.name, NsToMs(at - (busyUntil_ - busyLength_)), NsToMs(busyLength_), busyWhat_);
    trace_.Add(at, TraceKind::Fault, text);
    return Start::Refused;
}

std::uint8_t Chip::Read(const Instruction& in, const std::uint8_t b[3], BoardNs at) const
{
    const int word = ((b[1] & 0x01) << 8) | b[2];
    switch (in.op) {
    case Op::ReadLow: return mem_.flash[2 * word];
    case Op::ReadHigh: return mem_.flash[2 * word + 1];
    case Op::ReadEeprom: return mem_.eeprom[b[2] & 0x3F];
    case Op::ReadLock: return mem_.lock;
    case Op::ReadSignature: return (b[2] & 3) < 3 ? mem_.signature[b[2] & 3] : 0xFF;
    case Op::ReadFuseLow: return mem_.fuseLow;
    case Op::ReadFuseHigh: return mem_.fuseHigh;
    case Op::ReadCalibration: return mem_.calibration[b[2] & 1];
    case Op::PollBusy: return Busy(at) ? 0x01 : 0x00;
    default: return b[2];
    }
}

void Chip::StartWrite(BoardNs at, BoardNs length, const char* what)
{
    busyUntil_ = at + length;
    busyLength_ = length;
    busyWhat_ = what;
}

void Chip::Execute(const Instruction& in, const std::uint8_t b[4], BoardNs at)
{
    const bool writes = in.op == Op::WritePage || in.op == Op::WriteEeprom ||
                        in.op == Op::WriteEepromPage || in.op == Op::WriteFuseLow ||
                        in.op == Op::WriteFuseHigh;
    if (writes && WriteLocked()) {
        trace_.Add(at, TraceKind::Note, std::string(in.name) + " ignored: lock bits set");
        return;
    }
    switch (in.op) {
    case Op::ChipErase:
        mem_.flash.fill(0xFF);
        if (mem_.fuseLow & 0x40) mem_.eeprom.fill(0xFF);  // EESAVE unprogrammed
        mem_.lock = 0xFF;
        StartWrite(at, kErase, "chip erase");
        Changed();
        break;
    case Op::LoadLow:
    case Op::LoadHigh:
        pageBuffer_[2 * (b[2] & 0x0F) + (in.op == Op::LoadHigh ? 1 : 0)] = b[3];
        break;
    case Op::WritePage: {
        // Programming clears bits only; the buffer starts over erased.
        const int page = ((((b[1] & 0x01) << 8) | b[2]) >> 4) & 0x1F;
        for (int i = 0; i < kFlashPageSize; ++i) mem_.flash[page * kFlashPageSize + i] &= pageBuffer_[i];
        pageBuffer_.fill(0xFF);
        StartWrite(at, kFlashWrite, "flash page write");
        Changed();
        break;
    }
    case Op::LoadEeprom:
        eepromBuffer_[b[2] & 0x03] = b[3];
        eepromLoaded_ |= 1 << (b[2] & 0x03);
        break;
    case Op::WriteEepromPage: {
        const int base = b[2] & 0x3C;
        for (int i = 0; i < kEepromPageSize; ++i)
            if (eepromLoaded_ & (1 << i)) mem_.eeprom[base + i] = eepromBuffer_[i];
        eepromBuffer_.fill(0xFF);
        eepromLoaded_ = 0;
        StartWrite(at, kEepromWrite, "EEPROM write");
        Changed();
        break;
    }
    case Op::WriteEeprom:
        mem_.eeprom[b[2] & 0x3F] = b[3];  // erase and write: the byte as sent
        StartWrite(at, kEepromWrite, "EEPROM write");
        Changed();
        break;
    case Op::WriteLock:
        mem_.lock &= b[3] | 0xFC;  // LB1, LB2; only an erase clears them
        StartWrite(at, kFuseWrite, "lock bit write");
        Changed();
        break;
    case Op::WriteFuseLow:
        // SPIEN cannot be changed in serial programming mode.
        mem_.fuseLow = static_cast<std::uint8_t>((b[3] & 0x7F) | (mem_.fuseLow & 0x80));
        StartWrite(at, kFuseWrite, "fuse write");
        Changed();
        break;
    case Op::WriteFuseHigh:
        mem_.fuseHigh = static_cast<std::uint8_t>(b[3] | 0xE0);  // bits 7..5 do not exist
        StartWrite(at, kFuseWrite, "fuse write");
        Changed();
        break;
    default:
        break;  // Programming Enable again, reads
    }
}

double ChipClockHz(std::uint8_t fuseLow)
{
    static constexpr double kHz[4] = {0, 4.8e6, 9.6e6, 128e3};
    const double hz = kHz[fuseLow & 0x03];
    return (fuseLow & 0x10) ? hz : hz / 8;  // CKDIV8 programmed: / 8
}
