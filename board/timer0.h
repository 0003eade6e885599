// Timer/counter 0 of the ATtiny13 and the ATtiny25/45/85 (at their
// registers, Timer0Registers), in place of simavr's (whose ATtiny13
// description lists modes 0, 2, 3 and 7 only and drives no pin): all
// eight WGM modes (normal, phase-correct PWM to 0xFF or OCR0A, CTC, fast
// PWM to 0xFF or OCR0A), the prescaler, both compare units with their
// outputs OC0A (PB0) and OC0B (PB1) in every COM mode, OCR0x double
// buffered in the PWM modes, FOC0x, and the flags TOV0, OCF0A, OCF0B with
// their interrupts. The counter is kept lazily: between two events (a
// compare match, TOP, BOTTOM) it only counts, and is worked out when read.
// Power-down and ADC noise reduction stop it, and so does PRTIM0 in PRR
// (the ATtiny13A's and the ATtiny25/45/85's): the counter stands and its
// registers ignore writes until the bit is cleared, then it goes on as
// before (reads give the values it stood at). The external clock on T0
// (CS0 6: falling, 7: rising edges of PB2, also when the program drives
// the pin) counts each edge. Its flags trigger the ADC (board/adc.h).
#pragma once

extern "C" {
#include <sim_avr.h>
#include <sim_interrupts.h>
}

#include <cstdint>
#include <functional>

// Where a part keeps timer0: data addresses, the compare A flag's bit in
// TIMSK/TIFR (OCF0B and TOV0 are bits 3 and 1 on both), the vectors,
// whether TIFR is shared with another timer whose flags its writer clears,
// and PRR with its PRTIM0 bit.
struct Timer0Registers {
    int tccr0a, tccr0b, tcnt0, ocr0a, ocr0b, timsk, tifr;
    int compareABit;
    int overflowVector, compareAVector, compareBVector;
    bool sharedTifr;
    int prr, prtim0Bit;
};
inline constexpr Timer0Registers kTiny13Timer0{0x4F, 0x53, 0x52, 0x56, 0x49, 0x59, 0x58, 2, 3, 6, 7, false, 0x45, 1};
inline constexpr Timer0Registers kTinyX5Timer0{0x4A, 0x53, 0x52, 0x49, 0x48, 0x59, 0x58, 4, 5, 10, 11, true, 0x40, 2};

class Timer0 {
public:
    // Takes over timer0's registers of avr; onOutput runs when OC0A or
    // OC0B changes level or connection.
    Timer0(avr_t* avr, const Timer0Registers& registers, std::function<void()> onOutput);
    ~Timer0();   // before the core is terminated
    Timer0(const Timer0&) = delete;
    Timer0& operator=(const Timer0&) = delete;

    // The compare output's level (ch 0: OC0A, 1: OC0B).
    bool Oc(int ch) const { return oc_[ch]; }
    // Whether COM0x connects the output to its pin in the current mode.
    bool Connected(int ch) const;
    // COM0x1 set in a PWM mode: the pin carries a duty cycle.
    bool Pwm(int ch) const;
    std::uint8_t Mode() const;   // WGM 0..7
    // TCNT0 as a read at cycle would give it, without changing the timer
    // (a read of the program counts it up and runs the events due).
    std::uint8_t Peek(std::uint64_t cycle) const;

    // Power-down and ADC noise reduction stop the I/O clock: the counter
    // stands from Halt until Resume.
    void Halt(std::uint64_t cycle);
    void Resume(std::uint64_t cycle);
    // T0 (PB2) changed level: one count on the edge CS0 6 or 7 selects.
    void T0Edge(bool rising);

    const Timer0Registers& Registers() const { return r_; }
    // Each compare match A (the USI's clock with USICS 01).
    std::function<void()> onCompareA;

private:
    static void WriteReg(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param);
    static void WritePrr(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param);
    // Stands while asleep (Halt) or switched off by PRTIM0.
    void Stand(std::uint64_t cycle);
    static uint8_t ReadTcnt(avr_t* avr, avr_io_addr_t addr, void* param);
    static avr_cycle_count_t OnEvent(avr_t* avr, avr_cycle_count_t when, void* param);

    void Sync(std::uint64_t cycle);
    void Step();
    std::uint64_t TicksToEvent() const;
    void Count(std::uint64_t ticks);
    void Schedule();
    void Match(int ch, bool upward);
    void Bottom();
    void Set(int ch, bool level);
    int Top() const;
    bool PwmMode() const;
    bool PhaseCorrect() const;

    avr_t* avr_;
    const Timer0Registers& r_;
    std::function<void()> onOutput_;
    avr_io_write_t tifrWrite_ = nullptr;   // the other timer's, on a shared TIFR
    void* tifrParam_ = nullptr;
    avr_io_write_t prrWrite_ = nullptr;    // PRR's writer before ours (other units' bits)
    void* prrParam_ = nullptr;
    avr_int_vector_t overflow_{}, compare_[2]{};
    std::uint8_t tcnt_ = 0;
    bool up_ = true;
    std::uint8_t ocr_[2]{};       // in effect (the buffer is in avr->data)
    bool oc_[2]{};
    std::uint32_t div_ = 0;       // cycles a count; 0: stopped
    std::uint64_t tickAt_ = 0;    // the cycle of the last count
    bool blockMatch_ = false;     // a TCNT0 write blocks the next compare match
    bool halted_ = false;         // the counter stands (asleep_ or off_)
    bool asleep_ = false;
    bool off_ = false;            // PRTIM0
    std::uint64_t haltedAt_ = 0;
};
