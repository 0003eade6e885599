// The USI of the ATtiny25/45/85 (simavr has none for these cores): USIDR
// shifts left with DI (PB0) into bit 0, the 4-bit counter in USISR counts,
// its overflow sets USIOIF (interrupt USI_OVF with USIOIE) and loads USIBR.
// The clocks as USICS1:0 and USICLK select them: the USICLK strobe (shift
// and count), timer0's compare match A, or USCK (PB2, as the program
// reads it) shifting on its rising (USICS 10) or falling (11) edge and
// counting both, or counting USITC strobes with USICLK set. USITC toggles
// PORTB2. Three-wire mode (USIWM 01) drives DO (PB1, while DDRB1 is set)
// from bit 7 of USIDR through the output latch, open while USCK is in the
// first half of its cycle (always with an internal clock). With an
// external clock and USICLK 0, outside the two-wire modes, every USCK edge
// sets USISIF (interrupt USI_START with USISIE), also in power-down; the
// shift and the counter need the I/O clock (not in power-down or ADC noise
// reduction). Flags are cleared by writing one; SBI and CBI on USISR reach
// their own bit only. PRUSI in PRR stops the unit: its state is frozen
// (reads see it), writes and clocks are ignored. Two-wire mode (USIWM 1x):
// SDA (PB0) and SCL (PB2) are open drain where DDRB enables them: SDA low
// while the latch or PORTB0 is 0, SCL while PORTB2 is 0 or held; a start
// condition (SDA falling while SCL is high) sets USISIF and holds SCL low
// once it falls until USISIF is cleared; a stop condition sets USIPF;
// USIWM 11 also holds SCL low while USIOIF is set; USIDC tells that SDA
// differs from the latch.
#pragma once

extern "C" {
#include <sim_avr.h>
#include <sim_interrupts.h>
}

#include <cstdint>
#include <functional>

class Usi {
public:
    // levels: port B as the program reads it now; onOutput: DO changed
    // level or connection.
    Usi(avr_t* avr, std::function<std::uint8_t()> levels, std::function<void()> onOutput);
    ~Usi();   // before the core is terminated
    Usi(const Usi&) = delete;
    Usi& operator=(const Usi&) = delete;

    // Port B as the program reads it may have changed (USCK's edges).
    void Pins(std::uint8_t levels);
    // Timer0's compare match A: the clock with USICS 01.
    void CompareMatch();
    // The port B bits the USI drives (DO on PB1 in three-wire mode, before
    // DDRB) and their levels.
    // In the two-wire modes SDA (PB0) and SCL (PB2), open drain: applied
    // is what the board applies to the pins.
    std::uint8_t Drives() const;
    std::uint8_t Levels(std::uint8_t applied) const;

    static constexpr int kUsicr = 0x2D, kUsisr = 0x2E, kUsidr = 0x2F, kUsibr = 0x30, kPrr = 0x40;

private:
    static void Write(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param);
    static void OnRunning(avr_irq_t* irq, uint32_t value, void* param);
    bool Edge(std::uint8_t levels);   // true: SDA or SCL may have moved
    bool TwoWire() const;
    bool Held() const;   // SCL held low: after a start, after an overflow (USIWM 11)
    bool Stopped() const;
    bool IoClockStopped() const;
    void WriteControl(std::uint8_t v);
    void WriteStatus(std::uint8_t v);
    void Shift();
    void Count();
    void Latch();
    void TogglePin();
    void Reraise();   // a flag set while its interrupt is enabled interrupts

    avr_t* avr_;
    std::function<std::uint8_t()> levels_;
    std::function<void()> onOutput_;
    avr_int_vector_t start_{}, overflow_{};
    bool usck_ = false;   // USCK's level at the last look
    bool sda_ = false;    // SDA (PB0) at the last look
    bool do_ = false;     // the output latch
    bool startHold_ = false;   // SCL went low after a start condition
};
