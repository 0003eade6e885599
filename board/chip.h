// The ATtiny13's memories as its serial programming instructions see them:
// flash (32 pages of 16 words), EEPROM, fuses, lock bits, signature and
// calibration bytes, the page buffers and the self-timed write (busy).
#pragma once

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

class Chip {
public:
    explicit Chip(Trace& trace) : trace_(trace) {}

    ChipMemory& Memory() { return mem_; }
    const ChipMemory& Memory() const { return mem_; }
    // Called after every change of the memory (to keep the state file).
    std::function<void()> onChange;

    // Power off or reset: page buffers and a running write are lost.
    void Reset();
    // Whether an instruction starting at ms is carried out. While a write
    // runs only Poll RDY/BSY is; a read there is data polling (it gives
    // 0xFF, as the data sheet says for flash and EEPROM); anything else is
    // refused and traced as a fault.
    enum class Start { Go, Polling, Refused };
    Start MayStart(const Instruction& in, double ms);
    bool Busy(double ms) const { return ms < busyUntil_ - 1e-6; }  // 1 ns for rounding
    // Data out (byte 4) of a reading instruction.
    std::uint8_t Read(const Instruction& in, const std::uint8_t bytes[3], double ms) const;
    // Carries out a writing instruction that ended at ms.
    void Execute(const Instruction& in, const std::uint8_t bytes[4], double ms);

    // Bits the lock leaves: LB1 programmed stops flash, EEPROM and fuse writes.
    bool WriteLocked() const { return (mem_.lock & 0x01) == 0; }
    // RSTDISBL or DWEN programmed: the reset pin no longer enters ISP.
    bool IspDisabled() const { return (mem_.fuseHigh & 0x01) == 0 || (mem_.fuseHigh & 0x08) == 0; }

    static constexpr double kFlashWriteMs = 4.5;
    static constexpr double kFuseWriteMs = 4.5;
    static constexpr double kEepromWriteMs = 4.0;
    static constexpr double kEraseMs = 4.0;

private:
    void StartWrite(double ms, double length, const char* what);
    void Changed() { if (onChange) onChange(); }

    Trace& trace_;
    ChipMemory mem_;
    std::array<std::uint8_t, kFlashPageSize> pageBuffer_{};
    std::array<std::uint8_t, kEepromPageSize> eepromBuffer_{};
    std::uint8_t eepromLoaded_ = 0;   // bit per loaded EEPROM buffer byte
    double busyUntil_ = -1;
    double busyLength_ = 0;
    const char* busyWhat_ = "";
};
