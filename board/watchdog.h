// The watchdog of the ATtiny13 and the ATtiny25/45/85, in place of simavr's
// (which fires its interrupt once and resets every 16 ms whatever the
// prescaler): the 128 kHz watchdog oscillator counts 2K << WDP cycles
// (16 ms to 8 s); in interrupt mode (WDTIE) every time-out sets WDTIF and
// interrupts; in reset mode (WDE) a time-out resets the chip; with both,
// the first time-out interrupts and clears WDTIE, the next resets. WDR
// restarts the count. Clearing WDE and changing WDP need WDCE with WDE,
// then the new value within 4 cycles; WDRF in MCUSR and the WDTON fuse
// hold WDE set.
#pragma once

extern "C" {
#include <sim_avr.h>
#include <sim_interrupts.h>
#include <sim_io.h>
}

#include <cstdint>
#include <functional>

class Watchdog {
public:
    // hz: the CPU clock now; onReset: a time-out in reset mode.
    // vector: WDT's number (8 on the ATtiny13, 12 on the ATtiny25/45/85).
    Watchdog(avr_t* avr, int vector, bool wdton, std::function<double()> hz, std::function<void()> onReset);
    ~Watchdog();   // after the core is terminated (its module is in simavr's list)
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    static constexpr int kWdtcr = 0x41, kMcusr = 0x54;

private:
    static int Ioctl(avr_io_t* io, uint32_t ctl, void* param);
    static void Write(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param);
    static avr_cycle_count_t OnTimeout(avr_t* avr, avr_cycle_count_t when, void* param);
    void Restart();
    bool Forced() const;   // WDE held set (WDRF, WDTON)

    avr_io_t io_{};   // first member: simavr hands the module back as this
    avr_t* avr_;
    bool wdton_;
    std::function<double()> hz_;
    std::function<void()> onReset_;
    avr_int_vector_t vector_{};
    std::uint64_t wdceUntil_ = 0;
};
