#include "board/watchdog.h"

#include "board/tiny13_layout.h"

#include <cmath>

namespace {

constexpr std::uint8_t kWdtif = 0x80, kWdtie = 0x40, kWdp3 = 0x20, kWdce = 0x10, kWde = 0x08, kWdrf = 0x08;

int Wdp(std::uint8_t v) { return (v & 7) | ((v & kWdp3) ? 8 : 0); }

}  // namespace

Watchdog::Watchdog(avr_t* avr, int vector, bool wdton, std::function<double()> hz, std::function<void()> onReset)
    : avr_(avr), wdton_(wdton), hz_(std::move(hz)), onReset_(std::move(onReset))
{
    // simavr's watchdog neither interrupts nor takes WDR from here on.
    Tiny13(avr).watchdog.watchdog.vector = 0;
    Tiny13(avr).watchdog.io.ioctl = nullptr;
    vector_.vector = static_cast<std::uint8_t>(vector);   // WDT
    vector_.enable.reg = kWdtcr;
    vector_.enable.bit = 6;
    vector_.enable.mask = 1;
    vector_.raised.reg = kWdtcr;
    vector_.raised.bit = 7;
    vector_.raised.mask = 1;
    avr_register_vector(avr, &vector_);
    io_.kind = "korva-watchdog";
    io_.ioctl = &Watchdog::Ioctl;
    avr_register_io(avr, &io_);
    avr->io[AVR_DATA_TO_IO(kWdtcr)].w.c = &Watchdog::Write;
    avr->io[AVR_DATA_TO_IO(kWdtcr)].w.param = this;
    avr->data[kWdtcr] = Forced() ? kWde : 0;
    Restart();
}

Watchdog::~Watchdog()
{
    avr_free_irq(vector_.irq, AVR_INT_IRQ_COUNT);
}

bool Watchdog::Forced() const { return wdton_ || (avr_->data[kMcusr] & kWdrf); }

int Watchdog::Ioctl(avr_io_t* io, uint32_t ctl, void*)
{
    if (ctl != AVR_IOCTL_WATCHDOG_RESET) return -1;
    reinterpret_cast<Watchdog*>(io)->Restart();   // WDR
    return 0;
}

void Watchdog::Restart()
{
    avr_cycle_timer_cancel(avr_, &Watchdog::OnTimeout, this);
    const std::uint8_t v = avr_->data[kWdtcr];
    if (!(v & (kWde | kWdtie))) return;
    const double seconds = static_cast<double>(2048 << Wdp(v)) / 128000.0;
    const auto cycles = static_cast<avr_cycle_count_t>(std::llround(seconds * hz_()));
    avr_cycle_timer_register(avr_, cycles > 0 ? cycles : 1, &Watchdog::OnTimeout, this);
}

avr_cycle_count_t Watchdog::OnTimeout(avr_t* avr, avr_cycle_count_t, void* param)
{
    auto* self = static_cast<Watchdog*>(param);
    std::uint8_t& v = avr->data[kWdtcr];
    if (v & kWdtie) {
        avr_raise_interrupt(avr, &self->vector_);
        // With WDE too, the next time-out resets.
        if (v & kWde) v = static_cast<std::uint8_t>(v & ~kWdtie);
        self->Restart();
        return 0;
    }
    if ((v & kWde) && self->onReset_) self->onReset_();
    return 0;
}

void Watchdog::Write(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
{
    auto* self = static_cast<Watchdog*>(param);
    const std::uint8_t old = avr->data[addr];
    const bool open = (old & kWdce) && avr->cycle <= self->wdceUntil_;
    std::uint8_t next = static_cast<std::uint8_t>((old & ~(kWdtie | kWdce | kWdtif)) | (v & kWdtie));
    next = static_cast<std::uint8_t>(next | (old & kWdtif & ~v));   // a one clears WDTIF
    if (v & kWdtif) avr_clear_interrupt(avr, &self->vector_);
    if (open) {
        // The timed sequence: WDE and WDP as written.
        next = static_cast<std::uint8_t>((next & ~(kWde | kWdp3 | 7)) | (v & (kWde | kWdp3 | 7)));
    } else if ((v & kWdce) && (v & kWde)) {
        next = static_cast<std::uint8_t>(next | kWdce | kWde);
        self->wdceUntil_ = avr->cycle + 4;
    } else {
        next = static_cast<std::uint8_t>(next | (v & kWde));   // WDE may be set at any time
    }
    if (self->Forced()) next |= kWde;
    avr->data[addr] = next;
    if ((next ^ old) & (kWde | kWdtie | kWdp3 | 7)) self->Restart();
}
