// The chip in the board's socket as its serial programming instructions see
// it: flash, EEPROM, fuses, lock bits, signature and calibration bytes,
// sized and answered as its part (parts/part.h) says; the page buffers and
// the self-timed write (busy).
#pragma once

#include "board/board_time.h"
#include "board/trace.h"
#include "parts/part.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The ATtiny13's sizes: the kit's own chip, the bootloader's layout.
constexpr int kFlashSize = 1024;
constexpr int kFlashPageSize = 32;
constexpr int kEepromSize = 64;
constexpr int kEepromPageSize = 4;

// One memory's bytes, as many as the part has.
struct MemoryBytes : std::vector<std::uint8_t> {
    using std::vector<std::uint8_t>::vector;
    void fill(std::uint8_t value) { std::fill(begin(), end(), value); }
};

// What survives a power cycle (and is kept in the state file): a fresh chip
// of its part, the ATtiny13 unless named.
struct ChipMemory {
    const Part* part;
    MemoryBytes flash;
    MemoryBytes eeprom;
    std::uint8_t fuseLow;
    std::uint8_t fuseHigh;
    std::uint8_t fuseExtended;   // 0xFF on a part without one
    std::uint8_t lock = 0xFF;
    std::array<std::uint8_t, 3> signature;
    std::array<std::uint8_t, 2> calibration;   // unused bytes 0xFF

    ChipMemory() : ChipMemory(Attiny13()) {}
    explicit ChipMemory(const Part& p)
        : part(&p), flash(static_cast<std::size_t>(p.flashBytes), 0xFF),
          eeprom(static_cast<std::size_t>(p.eepromBytes), 0xFF), fuseLow(p.freshFuses[0]),
          fuseHigh(p.freshFuses[1]), fuseExtended(p.freshFuses[2]), signature(p.signature),
          calibration(p.freshCalibration)
    {
    }
    const Part& GetPart() const { return *part; }
    Fuses FuseValues() const { return {fuseLow, fuseHigh, fuseExtended}; }
    bool operator==(const ChipMemory&) const = default;
};

enum class Op {
    ProgEnable, ChipErase, LoadLow, LoadHigh, WritePage, ReadLow, ReadHigh,
    LoadEeprom, WriteEepromPage, ReadEeprom, WriteEeprom, ReadLock, WriteLock,
    ReadSignature, WriteFuseLow, WriteFuseHigh, WriteFuseExtended, ReadFuseLow,
    ReadFuseHigh, ReadFuseExtended, ReadCalibration, PollBusy,
};

struct Instruction {
    Op op;
    const char* name;
    // Data sheet form; 'a' 'i' 'o' 'x' are free bits (which address bits a
    // part has follows from its sizes).
    const char* pattern;
    bool reads;            // byte 4 is data out
};

// The instruction of that part whose fixed bits in bytes 1..3 match, or
// null (the extended fuse's only where the part has one).
const Instruction* DecodeInstruction(const Part& part, const std::uint8_t bytes[3]);
// Whether a flash address goes beyond the part's flash (it wraps around).
bool BeyondMemory(const Part& part, const Instruction& in, const std::uint8_t bytes[3]);

class Chip {
public:
    explicit Chip(Trace& trace) : trace_(trace) {}

    ChipMemory& Memory() { return mem_; }
    const ChipMemory& Memory() const { return mem_; }
    const Part& GetPart() const { return mem_.GetPart(); }
    // Called after every change of the memory (to keep the state file).
    std::function<void()> onChange;

    // Power off or reset: page buffers and a running write are lost.
    void Reset();
    // Whether an instruction starting then is carried out. While a write
    // runs only Poll RDY/BSY is; a read there is data polling (it gives
    // 0xFF, as the data sheet says for flash and EEPROM); anything else is
    // refused and traced as a fault.
    enum class Start { Go, Polling, Refused };
    Start MayStart(const Instruction& in, BoardNs at);
    bool Busy(BoardNs at) const { return at < busyUntil_; }
    // Data out (byte 4) of a reading instruction.
    std::uint8_t Read(const Instruction& in, const std::uint8_t bytes[3], BoardNs at) const;
    // Carries out a writing instruction that ended then.
    void Execute(const Instruction& in, const std::uint8_t bytes[4], BoardNs at);

    // Bits the lock leaves: LB1 programmed stops flash, EEPROM and fuse writes.
    bool WriteLocked() const { return (mem_.lock & 0x01) == 0; }
    // RSTDISBL or DWEN programmed: the reset pin no longer enters ISP.
    bool IspDisabled() const;
    // The system clock the fuses select (CKSEL, CKDIV8), 0: none the board has.
    double ClockHz() const { return SystemClockHz(GetPart(), mem_.FuseValues()); }

    // The ATtiny13's self-timed writes; a part's own are in its table row.
    static constexpr BoardNs kFlashWrite = 4500 * kNsPerUs;
    static constexpr BoardNs kFuseWrite = 4500 * kNsPerUs;
    static constexpr BoardNs kEepromWrite = 4000 * kNsPerUs;
    static constexpr BoardNs kErase = 4000 * kNsPerUs;

private:
    void StartWrite(BoardNs at, double ms, const char* what);
    void Changed() { if (onChange) onChange(); }
    void WriteFuse(FuseByte which, std::uint8_t value);
    void WritePage(const std::uint8_t bytes[3], BoardNs at);
    void WriteEepromPage(const std::uint8_t bytes[3], BoardNs at);
    void Buffers();

    Trace& trace_;
    ChipMemory mem_;
    std::vector<std::uint8_t> pageBuffer_;
    std::array<std::uint8_t, 8> eepromBuffer_{};
    std::uint8_t eepromLoaded_ = 0;   // bit per loaded EEPROM buffer byte
    BoardNs busyUntil_ = -1;
    BoardNs busyLength_ = 0;
    const char* busyWhat_ = "";
};
