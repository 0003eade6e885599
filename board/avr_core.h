// The chip that executes its flash: simavr's core for its part, with what
// the ATtiny13's core lacks added here beside it (for the ATtiny25/45/85
// at their registers, board/core_layout.h): self-programming by SPM (page
// buffer, page erase and write, the CPU halted while they run, nothing
// written without SELFPRGEN), timer0 and timer1 of our own (board/timer0.h,
// board/timer1.h), the ADC and the analog comparator of our own
// (board/adc.h), pin levels driven from outside that the program's
// pull-ups cannot override (PB1, held by nothing else, low without its
// pull-up: PORTB1 0 or PUD),
// the EEPROM's write times and modes, CLKPR's timed sequence, OSCCAL's
// seven bits (ATtiny13), MCUSR's reset flags, an 8-bit stack pointer that
// wraps (ATtiny13), the larger cores' instructions left unexecuted, and
// the ATtiny25/45/85's USI (board/usi.h).
// Time is counted in the core's cycles; the owner maps them to milliseconds.
#pragma once

#include "board/chip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct avr_t;
struct avr_irq_t;
struct CoreLayout;
class Timer0;
class Timer1;
class Int0;
class Watchdog;
class Adc;
class Usi;
class UnmodelledWatch;
struct UnmodelledUse;

class AvrCore {
public:
    // Loads flash, EEPROM, the OSCCAL and MCUSR reset values; hz is the
    // clock the fuses select (CKDIV8 included).
    AvrCore(const ChipMemory& memory, std::uint8_t osccal, double hz, std::uint8_t mcusr);
    ~AvrCore();
    AvrCore(const AvrCore&) = delete;
    AvrCore& operator=(const AvrCore&) = delete;

    bool Ok() const { return avr_ != nullptr; }
    // Why no core runs (Ok false): the part's row and simavr's core differ.
    const std::string& Problem() const { return problem_; }
    // Why the board cannot run the part's row: its core family has no
    // layout, simavr has no core of its name, or that core's signature,
    // flash or EEPROM differ from the row. Empty when it can.
    static std::string CoreProblem(const Part& part);
    std::uint64_t Cycle() const;
    // Executes until the cycle count reaches cycle (a sleeping core skips
    // ahead, never beyond it), or until the clock changed (OSCCAL, CLKPR:
    // the caller counts its goal anew). False once the core has stopped for
    // good (a crash, or an instruction simavr cannot execute).
    bool RunUntil(std::uint64_t cycle);

    // A level applied to PBn from outside (seen while PBn is an input).
    void SetInput(int pin, bool level);
    // The levels applied from outside (bit n: PBn).
    std::uint8_t Inputs() const { return inputs_; }
    // The clock changed (OSCCAL, CLKPR): self-timed operations count anew.
    void SetHz(double hz);
    // Volts at the pin of ADC channel 0..3 at a cycle (the ADC's input
    // as it is held, the comparator's from the multiplexer).
    std::function<double(int channel, std::uint64_t cycle)> adcVolts;
    // Port B changed (PORTB, DDRB, PINB, TCCR0A, OCR0A, PUD, the timers' and
    // the USI's outputs) or OSCCAL was written: called at the cycle it
    // happened, after the instruction.
    std::function<void()> onPortChange;
    std::function<void(std::uint8_t osccal)> onOsccal;
    // CLKPR's prescaler written in its timed sequence: the clock is now the
    // oscillator's divided by 2^division.
    std::function<void(int division)> onClockDivision;
    // An instruction the chip does not have, skipped (byte address).
    std::function<void(std::uint16_t pc, std::uint16_t opcode)> onLacking;
    // A register's use the board does not model, the first time
    // (board/unmodelled.h).
    std::function<void(const UnmodelledUse& use)> onUnmodelled;
    // A page erased or written by SPM (byte address of the page).
    std::function<void(int address, bool erase)> onPageWrite;
    // CPU halted by SPM for this long while a page is erased or written.
    static constexpr double kSpmMs = 4.5;
    // EEPROM write times: erase and write; erase only or write only.
    static constexpr double kEepromMs = 3.4, kEepromSplitMs = 1.8;
    // MCUSR's reset flags.
    static constexpr std::uint8_t kPorf = 0x01, kExtrf = 0x02, kBorf = 0x04, kWdrf = 0x08;
    // The interrupt response: the program counter pushed, the jump to the
    // vector (the vector's RJMP adds its own 2); 4 more when it wakes the
    // chip from sleep.
    static constexpr int kInterruptCycles = 4;

    // The watchdog timed out in reset mode: the core stands; the owner
    // resets the chip (MCUSR gains WDRF).
    bool WatchdogReset() const { return watchdogReset_; }
    std::uint8_t Mcusr() const;
    std::uint8_t Portb() const;
    std::uint8_t Ddrb() const;
    std::uint16_t Pc() const;          // byte address
    // What the program would read at this data address (I/O registers:
    // 0x20..0x5F) now, read without side effects: no read hook of simavr's
    // runs, timer0's counter and PINB are worked out as their reads would
    // be, EECR's and CLKPR's lapsed bits read 0. For the register view.
    std::uint8_t PeekIo(int address) const;
    std::uint8_t Sreg() const;         // from the core's flags
    std::uint16_t Sp() const;          // SPH:SPL (SPH 0 where there is none)
    bool Sleeping() const;
    // The cycle at which simavr's earliest timer is due (a sleeping core
    // can wake no sooner, unless a pin changes); ~0 when none is set.
    std::uint64_t NextTimerCycle() const;
    // Up to which cycle the program does nothing by itself that a pin could
    // show (simavr's timers and the pins may end that sooner): asleep, ~0;
    // at the first word of a delay loop, the start of its last turn; else
    // (an interrupt pending too) the cycle now.
    std::uint64_t QuietUntil() const;
    // PB0 carries timer0's PWM: COM0A1 set in a PWM mode.
    bool PwmOnPb0() const;
    // The port B bits the timers' compare outputs drive (OC0A on PB0, OC0B
    // on PB1; timer1's OC1A/OC1B on PB1/PB4, their complements on PB0/PB3;
    // connected by COM0x/COM1x and outputs by DDRB) and the USI's DO (PB1),
    // and their levels (a pin both timers drive is high while either
    // output is; the USI's output before a timer's).
    std::uint8_t Compare() const;
    std::uint8_t CompareLevels() const;
    std::uint8_t Ocr0a() const;
    // The levels of PB4..PB0 (outputs as driven, inputs as applied).
    std::uint8_t PinLevels() const;

    // Halting, for the board's steps and the debugger: the core stops
    // before an instruction at a breakpoint (byte address), after one
    // instruction, after one that changed PORTB or DDRB, or after one that
    // changed a watched data byte (a write of the same value is not seen).
    // RunUntil then returns early; Resume goes on (past a breakpoint at
    // the program counter).
    void SetBreakpoint(int address, bool on);
    void HaltAfterOne(bool on) { haltAfterOne_ = on; }
    void HaltOnPortChange(bool on) { haltOnPort_ = on; }
    void SetWatch(int address, bool on);
    enum class Halt { None, Breakpoint, Step, PortChange, Watch };
    Halt Halted() const { return halted_; }
    int WatchHit() const { return watchHit_; }   // data address of the last Watch halt
    void Resume();

    // The debugger's view: the data space (registers, I/O, SRAM) as the
    // program sees it without reading through the I/O handlers, SREG as
    // the byte, the stack pointer, the program counter (byte address).
    std::uint8_t DataByte(int address) const;
    void SetDataByte(int address, std::uint8_t value);
    int DataBytes() const;   // registers, I/O and the part's SRAM
    void SetSp(std::uint16_t sp);
    void SetPc(std::uint16_t pc);

    const std::uint8_t* Flash() const;
    // The EEPROM's bytes (EepromBytes of them: the core's part's), or null.
    const std::uint8_t* Eeprom() const;
    int EepromBytes() const;

    // simavr's callbacks.
    struct Glue;

private:
    bool MakeCore(const Part& part);
    void HookRegisters(const CoreLayout& layout);
    void AddPeripherals(const CoreLayout& layout, bool watchdogAlwaysOn, int cksel);
    void WatchRegisters(const CoreLayout& layout);
    // Before an instruction whose word the look table marks: the program
    // counter wrapped into the flash (word becomes the look of the word it
    // wrapped to); an instruction the chip lacks skipped (true); SLEEP's
    // start.
    bool Looked(std::uint8_t& word);
    // At the first word of a delay loop: the turns that end before
    // simavr's next timer, counted at once.
    void SkipDelayLoop();
    // One instruction (or a sleeping step), the timers due, then a pending
    // interrupt served: simavr's run step with the chip's cycles.
    int Step(std::uint8_t look);
    void SleepChanged();
    // SLEEP is about to execute: what entering the sleep mode starts.
    void BeforeSleep();
    // PB2's level as the program reads it changed: T0's edge for timer0.
    void CheckT0();
    // The levels the board applies to simavr's port: PB0, PB2..PB4 always,
    // PB1 (low) while its pull-up is off (PORTB1 0 or PUD).
    void SetExternal();
    // PORTB, DDRB, PINB or PUD written: PB1's pull-up on or off.
    void PullUpOfPb1();

    avr_t* avr_ = nullptr;
    std::unique_ptr<Glue> glue_;
    std::unique_ptr<Timer0> timer_;
    std::unique_ptr<Timer1> timer1_;   // the ATtiny25/45/85's
    std::unique_ptr<Int0> int0_;
    std::unique_ptr<Watchdog> watchdog_;
    std::unique_ptr<Adc> adc_;
    std::unique_ptr<Usi> usi_;
    std::unique_ptr<UnmodelledWatch> unmodelled_;
    bool watchdogReset_ = false;
    std::uint8_t inputs_ = 0;      // levels applied from outside
    bool pb1Held_ = true;          // PB1's pull-up off: the board holds it low
    avr_irq_t* pb1Irq_ = nullptr;  // simavr's PB1
    bool t0Level_ = false;         // PB2 as timer0's external clock last saw it
    bool asleepForGood_ = false;   // asleep with interrupts off
    bool reclocked_ = false;       // the clock changed during RunUntil
    bool asleep_ = false;          // sleeping after the last instruction
    std::uint8_t lastOsccal_ = 0;
    int division_ = 0;             // CLKPR: the CPU clock is the oscillator's / 2^division_
    int wakeClocks_ = 0;           // the oscillator's start-up from power-down
    mutable const std::uint8_t* eeprom_ = nullptr;   // simavr's EEPROM buffer, once asked for
    std::string problem_;
    std::vector<int> breakpoints_;   // byte addresses
    bool haltAfterOne_ = false;
    bool haltOnPort_ = false;
    Halt halted_ = Halt::None;
    std::uint16_t lastPortb_ = 0, lastDdrb_ = 0;
    std::uint64_t resumeCycle_ = ~std::uint64_t{0};   // a breakpoint here is passed once
    struct Watch {
        int address;
        std::uint8_t value;
    };
    std::vector<Watch> watches_;
    int watchHit_ = -1;
    void CheckWatches();
};
