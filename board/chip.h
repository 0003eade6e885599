// The ATtiny13's memories as its serial programming instructions see them:
// flash (32 pages of 16 words), EEPROM, fuses, lock bits, signature and
// calibration bytes, the page buffers and the self-timed write (busy).
#pragma once

#include "board/board_time.h"
#include "board/trace.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

constexpr int kFlashSize = 1024;
constexpr int kFlashPageSize = 32;
constexpr int kEepromSize = 64;
constexpr int kEepromPageSize = 4;

// What survives a power cycle (and is kept in the state file).
struct ChipMemory {
    std::array<std::uint8_t, kFlashSize> flash;
    std::array<std::uint8_t, kEepromSize> eeprom;
    std::uint8_t fuseLow = 0x6A;
    std::uint8_t fuseHigh = 0xFF;
    std::uint8_t lock = 0xFF;
    std::array<std::uint8_t, 3> signature{0x1E, 0x90, 0x07};
    std::array<std::uint8_t, 2> calibration{0x52, 0x4A};  // 9.6 MHz, 4.8 MHz

    ChipMemory() { flash.fill(0xFF); eeprom.fill(0xFF); }
    bool operator==(const ChipMemory&) const = default;
};

enum class Op {
    ProgEnable, ChipErase, LoadLow, LoadHigh, WritePage, ReadLow, ReadHigh,
    LoadEeprom, WriteEepromPage, ReadEeprom, WriteEeprom, ReadLock, WriteLock,
    ReadSignature, WriteFuseLow, WriteFuseHigh, ReadFuseLow, ReadFuseHigh,
    ReadCalibration, PollBusy,
};

struct Instruction {
    Op op;
    const char* name;
    // Data sheet form; 'a' 'i' 'o' 'x' are free bits, 'h' address bits the
    // chip does not have (0 in the data sheet; the chip ignores them).
    const char* pattern;
    bool reads;            // byte 4 is data out
};

// The instruction whose fixed bits in bytes 1..3 match, or null.
const Instruction* DecodeInstruction(const std::uint8_t bytes[3]);
// Whether the address goes beyond the chip's memory (it wraps around).
bool BeyondMemory(const Instruction& in, const std::uint8_t bytes[3]);
// The chip's system clock from the low fuse (CKSEL, CKDIV8), 0 for an
// external clock (the board has none).
double ChipClockHz(std::uint8_t fuseLow);

class Chip {
public:
    explicit Chip(Trace& trace) : trace_(trace) {}

    ChipMemory& Memory() { return mem_; }
    const ChipMemory& Memory() const { return mem_; }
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
    bool IspDisabled() const { return (mem_.fuseHigh & 0x01) == 0 || (mem_.fuseHigh & 0x08) == 0; }

    static constexpr BoardNs kFlashWrite = 4500 * kNsPerUs;
    static constexpr BoardNs kFuseWrite = 4500 * kNsPerUs;
    static constexpr BoardNs kEepromWrite = 4000 * kNsPerUs;
    static constexpr BoardNs kErase = 4000 * kNsPerUs;

private:
    void StartWrite(BoardNs at, BoardNs length, const char* what);
    void Changed() { if (onChange) onChange(); }

    Trace& trace_;
    ChipMemory mem_;
    std::array<std::uint8_t, kFlashPageSize> pageBuffer_{};
    std::array<std::uint8_t, kEepromPageSize> eepromBuffer_{};
    std::uint8_t eepromLoaded_ = 0;   // bit per loaded EEPROM buffer byte
    BoardNs busyUntil_ = -1;
    BoardNs busyLength_ = 0;
    const char* busyWhat_ = "";
};
