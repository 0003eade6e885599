// Timer1 of the ATtiny25/45/85 and its PLL, in place of simavr's (which
// ignores the prescaler or sticks with TOV1 set, and drives no pin): TCCR1
// (CTC1, PWM1A, COM1A, CS1 0..15: stopped, CK or PCK / 1 .. 16384 from a
// free-running prescaler), GTCCR (PWM1B, COM1B, FOC1A/B, PSR1, TSM holding
// PSR1), TCNT1, OCR1A/B and OCR1C as TOP in CTC and PWM (OCR1A/B buffered
// in PWM until the counter reaches OCR1C), the flags and vectors of
// TIMSK/TIFR, OC1A on PB1 with /OC1A on PB0 and OC1B on PB4 with /OC1B on
// PB3, the dead-time generator delaying the rising edges of a
// complementary pair (COM1x 01 in PWM) by DT1x's nibbles. PLLCSR: PLOCK
// sets kLockUs after PLLE; PCKE clocks the counter from the 64 MHz PLL (32
// MHz with LSM). PRR's PRTIM1 freezes the unit.
#pragma once

extern "C" {
#include <sim_avr.h>
#include <sim_interrupts.h>
#include <sim_io.h>
}

#include <cstdint>
#include <functional>

// Data addresses of timer1's registers and of those it shares, and its
// vectors.
struct Timer1Registers {
    int tccr1, gtccr, tcnt1, ocr1a, ocr1b, ocr1c, timsk, tifr, pllcsr, prr, clkpr;
    int dtps1, dt1a, dt1b;   // the dead-time generator's prescaler and times
    int compareAVector, overflowVector, compareBVector;
};
inline constexpr Timer1Registers kTinyX5Timer1{0x50, 0x4C, 0x4F, 0x4E, 0x4B, 0x4D, 0x59, 0x58,
                                               0x47, 0x40, 0x46, 0x43, 0x45, 0x44, 3, 4, 9};

class Timer1 {
public:
    // Takes over timer1's registers of avr (after timer0 took its own:
    // TIMSK and TIFR go to timer0's writer too). cksel: the fuses' clock
    // source (0001: the PLL is the system clock); hz: the CPU clock now;
    // onOutput: a compare output changed level or connection.
    Timer1(avr_t* avr, const Timer1Registers& registers, int cksel, std::function<double()> hz,
           std::function<void()> onOutput);
    ~Timer1();   // before the core is terminated
    Timer1(const Timer1&) = delete;
    Timer1& operator=(const Timer1&) = delete;

    // The port B bits the compare outputs drive where COM1x connects them
    // (DDRB is the caller's), and their levels.
    std::uint8_t Pins() const;
    std::uint8_t Levels() const;
    // A register of the unit as a read at cycle would give it, without
    // counting or serving anything (the board window's register view);
    // false for a register that is not the unit's own.
    bool Peek(int reg, std::uint64_t cycle, std::uint8_t& value) const;

    // Power-down and ADC noise reduction stop its clock from Halt to Resume.
    void Halt(std::uint64_t cycle);
    void Resume(std::uint64_t cycle);
    // CLKPR or OSCCAL changed the CPU clock: the PLL's clock counts in
    // other CPU cycles now.
    void ClockChanged();

    // The PLL is steady this long after PLLE is set (the data sheet's
    // "within 100 us"): PLOCK reads 1 from then on.
    static constexpr double kLockUs = 100;

private:
    static void WriteReg(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param);
    static uint8_t ReadReg(avr_t* avr, avr_io_addr_t addr, void* param);
    static avr_cycle_count_t OnEvent(avr_t* avr, avr_cycle_count_t when, void* param);

    void Write(int reg, std::uint8_t v);
    // Runs change (which may switch the clock, stop or start it) with the
    // counter brought up to the cycle; keeps the unit's time continuous.
    template <class F>
    void Change(F&& change);
    std::int64_t Now(std::uint64_t cycle) const;
    bool Counting() const;
    void Sync(std::uint64_t cycle);
    std::uint64_t TicksToEvent() const;
    void Count(std::uint64_t ticks);
    void Step();
    void Match(int ch);
    void Bottom();
    void Latch();
    void Set(int ch, bool level);
    // The pins' levels after the dead-time generator follow OC1x's.
    void Output(int ch, bool delayed);
    bool DeadTime(int ch) const { return Pwm(ch) && Com(ch) == 1; }
    std::int64_t NextEvent() const;   // the unit's time of the next count or edge that does something
    void Schedule();
    void Raise(avr_int_vector_t& vector);

    int Com(int ch) const;
    bool Pwm(int ch) const;
    bool Resets() const;   // CTC1 or a PWM mode: OCR1C is TOP
    bool PllOn() const { return plle_ || pllSystem_; }
    bool ClockOn() const { return !halted_ && !off_ && (!pcke_ || PllOn()); }
    std::int64_t PckPerCycle() const;

    avr_t* avr_;
    const Timer1Registers& r_;
    int cksel_;
    bool pllSystem_;
    std::function<double()> hz_;
    std::function<void()> onOutput_;
    avr_io_write_t timskWrite_ = nullptr, tifrWrite_ = nullptr, gtccrWrite_ = nullptr, prrWrite_ = nullptr;
    void *timskParam_ = nullptr, *tifrParam_ = nullptr, *gtccrParam_ = nullptr, *prrParam_ = nullptr;
    avr_int_vector_t compare_[2]{}, overflow_{};

    // The registers as written (a read while PRTIM1 is set gives 0, and
    // simavr keeps what a read returned in its data).
    std::uint8_t tccr1_ = 0, gtccr_ = 0, gtccrOther_ = 0;
    std::uint8_t ocrBuffer_[2]{};  // OCR1A, OCR1B as written
    std::uint8_t tcnt_ = 0;
    std::uint8_t ocr_[3]{};       // A, B, C in effect (A and B from the buffer at TOP in PWM)
    bool oc_[2]{};                // OC1A, OC1B
    bool out_[2]{}, outInv_[2]{};    // OC1x and /OC1x after the dead time
    static constexpr std::int64_t kNone = INT64_MAX;
    std::int64_t riseAt_[2] = {kNone, kNone};   // a rising edge held back by the dead time
    bool riseInv_[2]{};                          // of /OC1x (else of OC1x)
    bool block_ = false;          // a write set TCNT1 to a compare value: no match on the next count
    std::int64_t div_ = 0;        // the clock's periods a count; 0: stopped
    // The unit's time in periods of its clock (CK, or PCK with PCKE):
    // cycle * k_ - offset_ while the clock runs, frozen_ while it stands.
    std::int64_t k_ = 1, offset_ = 0, frozen_ = 0;
    bool on_ = true;
    std::int64_t tickAt_ = 0;     // the last count, or where the prescaler's tap last passed
    std::int64_t prescalerAt_ = 0;   // the prescaler's last reset (PSR1, a clock switch)
    bool prescalerHeld_ = false;     // TSM with PSR1: held in reset
    bool halted_ = false, off_ = false;
    bool plle_ = false, pcke_ = false, lsm_ = false;
    std::uint64_t lockAt_ = 0;    // the cycle PLOCK sets
};
