#include "board/chip.h"

#include <cstdio>

namespace {

// The instruction set from the data sheet, bit by bit.
constexpr Instruction kInstructions[] = {
    {Op::ProgEnable, "Programming Enable", "1010.1100 0101.0011 xxxx.xxxx xxxx.xxxx", false},
    {Op::ChipErase, "Chip Erase", "1010.1100 100x.xxxx xxxx.xxxx xxxx.xxxx", false},
    {Op::LoadLow, "Load Program Memory Page low", "0100.0000 000x.xxxx xxxx.aaaa iiii.iiii", false},
    {Op::LoadHigh, "Load Program Memory Page high", "0100.1000 000x.xxxx xxxx.aaaa iiii.iiii", false},
    {Op::WritePage, "Write Program Memory Page", "0100.1100 aaaa.aaaa aaaa.xxxx xxxx.xxxx", false},
    {Op::ReadLow, "Read Program Memory low", "0010.0000 aaaa.aaaa aaaa.aaaa oooo.oooo", true},
    {Op::ReadHigh, "Read Program Memory high", "0010.1000 aaaa.aaaa aaaa.aaaa oooo.oooo", true},
    {Op::LoadEeprom, "Load EEPROM Memory Page", "1100.0001 0000.0000 0000.00aa iiii.iiii", false},
    {Op::WriteEepromPage, "Write EEPROM Memory Page", "1100.0010 00xx.xxxx xxaa.aa00 xxxx.xxxx", false},
    {Op::ReadEeprom, "Read EEPROM Memory", "1010.0000 000x.xxxx xxaa.aaaa oooo.oooo", true},
    {Op::WriteEeprom, "Write EEPROM Memory", "1100.0000 000x.xxxx xxaa.aaaa iiii.iiii", false},
    {Op::ReadLock, "Read Lock bits", "0101.1000 0000.0000 xxxx.xxxx xxoo.oooo", true},
    {Op::WriteLock, "Write Lock bits", "1010.1100 111x.xxxx xxxx.xxxx 11ii.iiii", false},
    {Op::ReadSignature, "Read Signature Byte", "0011.0000 000x.xxxx xxxx.xxaa oooo.oooo", true},
    {Op::WriteFuseLow, "Write Fuse bits", "1010.1100 1010.0000 xxxx.xxxx iiii.iiii", false},
    {Op::WriteFuseHigh, "Write Fuse High bits", "1010.1100 1010.1000 xxxx.xxxx iiii.iiii", false},
    {Op::WriteFuseExtended, "Write Extended Fuse Bits", "1010.1100 1010.0100 xxxx.xxxx iiii.iiii", false},
    {Op::ReadFuseLow, "Read Fuse bits", "0101.0000 0000.0000 xxxx.xxxx oooo.oooo", true},
    {Op::ReadFuseHigh, "Read Fuse High bits", "0101.1000 0000.1000 xxxx.xxxx oooo.oooo", true},
    {Op::ReadFuseExtended, "Read Extended Fuse Bits", "0101.0000 0000.1000 xxxx.xxxx oooo.oooo", true},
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

// The word address of a flash instruction, inside the part's flash.
int FlashWord(const Part& part, const std::uint8_t b[3]) { return ((b[1] << 8) | b[2]) & (part.FlashWords() - 1); }

// The byte address of an EEPROM instruction, inside the part's EEPROM.
int EepromAddress(const Part& part, const std::uint8_t b[3]) { return ((b[1] << 8) | b[2]) & (part.eepromBytes - 1); }

// The bits of a fuse byte that exist on the part (its fields'); the others read 1.
std::uint8_t FuseBitsOf(const Part& part, FuseByte which)
{
    std::uint8_t bits = 0;
    for (const FuseField& f : part.fuseFields)
        if (f.byte == which) bits |= f.mask;
    return bits;
}

BoardNs MsToBoardNs(double ms) { return static_cast<BoardNs>(ms * 1000.0 + 0.5) * kNsPerUs; }

// Whether the fixed bits of the first three bytes match the pattern.
bool Matches(const char* pattern, const std::uint8_t bytes[3])
{
    return EachBit(pattern, bytes, [](char c, int v) { return !((c == '0' && v) || (c == '1' && !v)); });
}

}  // namespace

bool BeyondMemory(const Part& part, const Instruction& in, const std::uint8_t b[3])
{
    const bool flash = in.op == Op::WritePage || in.op == Op::ReadLow || in.op == Op::ReadHigh;
    return flash && ((b[1] << 8) | b[2]) >= part.FlashWords();
}

const Instruction* DecodeInstruction(const Part& part, const std::uint8_t bytes[3])
{
    for (const Instruction& in : kInstructions) {
        const bool extended = in.op == Op::WriteFuseExtended || in.op == Op::ReadFuseExtended;
        if (extended && part.fuseBytes < 3) continue;
        if (Matches(in.pattern, bytes)) return &in;
    }
    return nullptr;
}

bool Chip::IspDisabled() const
{
    const Fuses f = mem_.FuseValues();
    return Programmed(GetPart(), "RSTDISBL", f) || Programmed(GetPart(), "DWEN", f);
}

void Chip::Buffers()
{
    const auto bytes = static_cast<std::size_t>(GetPart().flashPageBytes);
    if (pageBuffer_.size() != bytes) pageBuffer_.assign(bytes, 0xFF);
}

void Chip::Reset()
{
    pageBuffer_.assign(static_cast<std::size_t>(GetPart().flashPageBytes), 0xFF);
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
    const Part& part = GetPart();
    const int word = FlashWord(part, b);
    switch (in.op) {
    case Op::ReadLow: return mem_.flash[static_cast<std::size_t>(2 * word)];
    case Op::ReadHigh: return mem_.flash[static_cast<std::size_t>(2 * word + 1)];
    case Op::ReadEeprom: return mem_.eeprom[static_cast<std::size_t>(EepromAddress(part, b))];
    case Op::ReadLock: return mem_.lock;
    case Op::ReadSignature: return (b[2] & 3) < 3 ? mem_.signature[b[2] & 3] : 0xFF;
    case Op::ReadFuseLow: return mem_.fuseLow;
    case Op::ReadFuseHigh: return mem_.fuseHigh;
    case Op::ReadFuseExtended: return mem_.fuseExtended;
    case Op::ReadCalibration: return mem_.calibration[(b[2] & 1) % part.calibrationBytes];
    case Op::PollBusy: return Busy(at) ? 0x01 : 0x00;
    default: return b[2];
    }
}

void Chip::StartWrite(BoardNs at, double ms, const char* what)
{
    busyLength_ = MsToBoardNs(ms);
    busyUntil_ = at + busyLength_;
    busyWhat_ = what;
}

void Chip::WriteFuse(FuseByte which, std::uint8_t value)
{
    const Part& part = GetPart();
    // Bits the part does not have read 1; SPIEN cannot be changed in serial
    // programming mode.
    std::uint8_t& fuse = which == FuseByte::Low ? mem_.fuseLow : which == FuseByte::High ? mem_.fuseHigh
                                                                                         : mem_.fuseExtended;
    std::uint8_t next = static_cast<std::uint8_t>(value | ~FuseBitsOf(part, which));
    if (const FuseField* spien = FindField(part, "SPIEN"); spien && spien->byte == which)
        next = static_cast<std::uint8_t>((next & ~spien->mask) | (fuse & spien->mask));
    fuse = next;
}

void Chip::WritePage(const std::uint8_t b[3], BoardNs at)
{
    // Programming clears bits only; the buffer starts over erased.
    const Part& part = GetPart();
    const int base = 2 * (FlashWord(part, b) & ~(part.PageWords() - 1));
    for (int i = 0; i < part.flashPageBytes; ++i)
        mem_.flash[static_cast<std::size_t>(base + i)] &= pageBuffer_[static_cast<std::size_t>(i)];
    std::fill(pageBuffer_.begin(), pageBuffer_.end(), 0xFF);
    StartWrite(at, part.flashWriteMs, "flash page write");
    Changed();
}

void Chip::WriteEepromPage(const std::uint8_t b[3], BoardNs at)
{
    // Only the bytes loaded since the last write are written.
    const Part& part = GetPart();
    const int base = EepromAddress(part, b) & ~(part.eepromPageBytes - 1);
    for (int i = 0; i < part.eepromPageBytes; ++i)
        if (eepromLoaded_ & (1 << i)) mem_.eeprom[static_cast<std::size_t>(base + i)] = eepromBuffer_[i];
    eepromBuffer_.fill(0xFF);
    eepromLoaded_ = 0;
    StartWrite(at, part.eepromWriteMs, "EEPROM write");
    Changed();
}

void Chip::Execute(const Instruction& in, const std::uint8_t b[4], BoardNs at)
{
    const Part& part = GetPart();
    const bool writes = in.op == Op::WritePage || in.op == Op::WriteEeprom ||
                        in.op == Op::WriteEepromPage || in.op == Op::WriteFuseLow ||
                        in.op == Op::WriteFuseHigh || in.op == Op::WriteFuseExtended;
    if (writes && WriteLocked()) {
        trace_.Add(at, TraceKind::Note, std::string(in.name) + " ignored: lock bits set");
        return;
    }
    Buffers();
    const int eepromPage = part.eepromPageBytes;
    switch (in.op) {
    case Op::ChipErase:
        mem_.flash.fill(0xFF);
        if (!Programmed(part, "EESAVE", mem_.FuseValues())) mem_.eeprom.fill(0xFF);
        mem_.lock = 0xFF;
        StartWrite(at, part.eraseMs, "chip erase");
        Changed();
        break;
    case Op::LoadLow:
    case Op::LoadHigh:
        pageBuffer_[static_cast<std::size_t>(2 * (b[2] & (part.PageWords() - 1)) + (in.op == Op::LoadHigh ? 1 : 0))] =
            b[3];
        break;
    case Op::WritePage:
        WritePage(b, at);
        break;
    case Op::LoadEeprom:
        eepromBuffer_[b[2] & (eepromPage - 1)] = b[3];
        eepromLoaded_ |= static_cast<std::uint8_t>(1 << (b[2] & (eepromPage - 1)));
        break;
    case Op::WriteEepromPage:
        WriteEepromPage(b, at);
        break;
    case Op::WriteEeprom:
        mem_.eeprom[static_cast<std::size_t>(EepromAddress(part, b))] = b[3];  // erase and write: the byte as sent
        StartWrite(at, part.eepromWriteMs, "EEPROM write");
        Changed();
        break;
    case Op::WriteLock:
        mem_.lock &= b[3] | 0xFC;  // LB1, LB2; only an erase clears them
        StartWrite(at, part.fuseWriteMs, "lock bit write");
        Changed();
        break;
    case Op::WriteFuseLow:
    case Op::WriteFuseHigh:
    case Op::WriteFuseExtended:
        WriteFuse(in.op == Op::WriteFuseLow ? FuseByte::Low : in.op == Op::WriteFuseHigh ? FuseByte::High
                                                                                         : FuseByte::Extended,
                  b[3]);
        StartWrite(at, part.fuseWriteMs, "fuse write");
        Changed();
        break;
    default:
        break;  // Programming Enable again, reads
    }
}
