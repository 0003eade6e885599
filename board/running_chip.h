// The chip with RES open and the supply on: it executes its flash from the
// reset vector (board/avr_core.h) once the start-up time of its SUT fuse
// bits has passed, at the clock CKSEL and CKDIV8 select, trimmed by OSCCAL
// (exact at the factory byte); all three from its part's table row. The
// wiring, at the core's cycles:
//   PB2 <- TXD: the break, and the PC's bytes at their bit times (space = high)
//   PB0 <- DTR while PB0 is an input; PB3, PB4 <- the board's switches;
//   ADC2, ADC3 <- the board's analog inputs
//   PB1 -> CTS and RXD: decoded at the PC's rate into bytes for the PC
// The board calls Advance at each PC operation; the core runs up to then.
// Flash and EEPROM changes made by the program go back to the chip's
// memory (and so into the state file) as they happen.
#pragma once

#include "board/avr_core.h"
#include "board/program_side.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

enum class ChipRun { Off, Starting, Running, Sleeping, Stopped };

class RunningChip : public ProgramSide {
public:
    explicit RunningChip(ChipBoard& board) : board_(board) {}

    void Start(BoardNs at) override;
    void Stop(BoardNs at) override;
    void ByteFromPc(BoardNs at, std::uint8_t value, long baud) override;
    void LinesChanged(BoardNs at) override;
    bool Pb1(BoardNs at) override;
    void Advance(BoardNs now) override;
    BoardNs NextEvent() override;

    ChipRun What() const;
    // Byte address of the program counter (0 while not running).
    int Pc() const { return core_ ? core_->Pc() : 0; }
    double ClockHz() const { return static_cast<double>(hz_); }
    // The core while one runs (the register view reads it), else null.
    const AvrCore* Core() const { return core_ && core_->Ok() ? core_.get() : nullptr; }
    // PB4..PB0 levels at the last catch-up; PWM on PB0 and its value.
    std::uint8_t PinLevels() const { return levels_; }
    std::uint8_t Ddrb() const { return core_ ? core_->Ddrb() : 0; }
    std::uint8_t Portb() const { return core_ ? core_->Portb() : 0; }
    bool PwmOn() const { return core_ && core_->PwmOnPb0() && (core_->Ddrb() & 1); }
    std::uint8_t Pwm() const { return core_ ? core_->Ocr0a() : 0; }

    // Stops for the board's steps and the debugger (AvrCore's halts), kept
    // across the chip's restarts. The chip then stands at the cycle it
    // stopped at; TakeHalt gives that time once (the first time at which
    // that cycle is reached, so that running on from there adds no cycle).
    void SetBreakpoint(int address, bool on);
    void ClearBreakpoints();
    void SetWatch(int address, bool on);
    void ClearWatches();
    void HaltAfterOne(bool on);
    void HaltOnPortChange(bool on);
    BoardNs TakeHalt() override;
    AvrCore::Halt Halted() const { return core_ ? core_->Halted() : AvrCore::Halt::None; }
    int WatchHit() const { return core_ ? core_->WatchHit() : -1; }
    void Resume();
    // The core for the debugger's reads and writes (null while none runs).
    AvrCore* Core() { return core_.get(); }

    // How often a waiting read looks at the chip when nothing is on its
    // way: well below a byte's time at 38400 baud.
    static constexpr BoardNs kLook = 100 * kNsPerUs;

private:
    void Begin(BoardNs at);
    void WireCore();
    BoardNs StartupNs() const;
    // False when the core halted on the way (haltAt_ says when).
    bool RunTo(BoardNs at);
    BoardNs TimeAt(std::uint64_t cycle) const;
    BoardNs FirstTimeAt(std::uint64_t cycle) const;   // the first ns whose CycleAt is cycle
    std::int64_t ClockNow() const;   // from the oscillator, OSCCAL and CLKPR
    void Reclock();
    void WatchdogRestart();
    std::uint64_t CycleAt(BoardNs at) const;
    void OnPort();
    void OnPage(int address, bool erase);
    void SyncEeprom();
    void ApplyPb2();
    void Decode(BoardNs upTo);
    bool Pb1At(BoardNs at) const;
    void Event(BoardNs at, const std::string& text);

    ChipBoard& board_;
    std::unique_ptr<AvrCore> core_;
    bool starting_ = false;
    BoardNs startAt_ = -1;
    std::int64_t hz_ = 0;    // the clock now (OSCCAL included), whole Hz
    double nominalHz_ = 0;   // the oscillator at its factory calibration byte
    std::uint8_t factoryOsccal_ = 0;
    int osccalBits_ = 7;     // 8: bit 7 selects the upper range
    bool trimmed_ = true;    // OSCCAL trims it (not the 128 kHz oscillator)
    int osccal_ = 0;
    int division_ = 0;       // CLKPR: the clock is the oscillator / 2^division_
    std::set<std::uint16_t> lackingSeen_;   // missing instructions already traced
    // What is not modelled, told since the start (a watchdog reset does
    // not tell it again).
    std::set<const UnmodelledUse*> unmodelledTold_;
    std::uint8_t lastMcusr_ = 0;     // MCUSR when the core last stood
    std::uint8_t restartCause_ = 0;  // WDRF while a watchdog reset's time-out runs
    BoardNs base_ = 0;       // time of baseCycle_
    std::uint64_t baseCycle_ = 0;
    BoardNs now_ = 0;        // the core has run up to here
    bool stopped_ = false;   // crashed
    // PB2 from the PC's bytes: level changes at their times.
    std::deque<std::pair<BoardNs, bool>> pb2Bytes_;
    bool byteLevel_ = false;
    bool pb2_ = false;
    std::uint8_t levels_ = 0;
    // PB1's changes, decoded into bytes for the PC.
    std::deque<std::pair<BoardNs, bool>> pb1_;
    bool pb1Level_ = false;
    BoardNs rxStart_ = -1;   // start bit being decoded
    BoardNs rxFrom_ = 0;     // the decoder looks for a start bit from here
    std::set<int> breakpoints_;
    std::set<int> watches_;
    bool haltAfterOne_ = false;
    bool haltOnPort_ = false;
    BoardNs haltAt_ = -1;    // the core stopped there, not yet taken
};
