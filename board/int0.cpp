#include "board/int0.h"

#include "board/tiny13_layout.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace {

constexpr int kMcucr = 0x55, kGimsk = 0x5B, kGifr = 0x5A;
constexpr int kInt0Bit = 6;

avr_regbit_t Bit(int reg, int bit)
{
    avr_regbit_t b{};
    b.reg = static_cast<std::uint32_t>(reg);
    b.bit = static_cast<std::uint32_t>(bit);
    b.mask = 1;
    return b;
}

}  // namespace

Int0::Int0(avr_t* avr, int pin) : avr_(avr), pin_(pin)
{
    // simavr's INT0 raises nothing from here on: vector 0 is never raised.
    // Nor does it poll a low level each cycle for that vector (a timer of
    // its own while the pin is low, which would cost most of the run).
    Tiny13(avr).extint.eint[0].vector.vector = 0;
    Tiny13(avr).extint.eint[0].strict_lvl_trig = 0;
    vector_.vector = 1;   // INT0
    vector_.enable = Bit(kGimsk, kInt0Bit);
    vector_.raised = Bit(kGifr, kInt0Bit);
    avr_register_vector(avr, &vector_);
    avr_irq_register_notify(vector_.irq + AVR_INT_IRQ_RUNNING, &Int0::OnRunning, this);
    if (avr_irq_t* irq = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ('B'), pin_))
        avr_irq_register_notify(irq, &Int0::OnPin, this);
    low_ = true;   // the pin reads low after reset (an input without pull-up)
    const avr_io_addr_t mcucr = AVR_DATA_TO_IO(kMcucr);
    mcucrWrite_ = avr->io[mcucr].w.c;
    mcucrParam_ = avr->io[mcucr].w.param;
    for (int reg : {kMcucr, kGimsk, kGifr}) {
        avr->io[AVR_DATA_TO_IO(reg)].w.c = &Int0::WriteReg;
        avr->io[AVR_DATA_TO_IO(reg)].w.param = this;
    }
}

Int0::~Int0()
{
    if (avr_irq_t* irq = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('B'), pin_))
        avr_irq_unregister_notify(irq, &Int0::OnPin, this);
    avr_free_irq(vector_.irq, AVR_INT_IRQ_COUNT);
}

int Int0::Sense() const { return avr_->data[kMcucr] & 3; }

void Int0::Level()
{
    if (Sense() != 0 || !low_ || !avr_regbit_get(avr_, vector_.enable)) return;
    avr_raise_interrupt(avr_, &vector_);
    avr_regbit_clear(avr_, vector_.raised);   // no INTF0 in level mode
}

void Int0::OnPin(avr_irq_t*, uint32_t value, void* param)
{
    auto* self = static_cast<Int0*>(param);
    const bool low = (value & 1) == 0;
    if (low == self->low_) return;
    self->low_ = low;
    const int sense = self->Sense();
    if (sense == 0) {
        self->Level();
        return;
    }
    // Power-down (SM 10) stops the edge detector's clock.
    const bool powerDown = self->avr_->state == cpu_Sleeping && ((self->avr_->data[kMcucr] >> 3) & 3) == 2;
    if (powerDown) return;
    if (sense == 1 || (sense == 2 && low) || (sense == 3 && !low)) avr_raise_interrupt(self->avr_, &self->vector_);
}

void Int0::OnRunning(avr_irq_t*, uint32_t value, void* param)
{
    // The return from the handler: a low level interrupts again.
    if (value == 0) static_cast<Int0*>(param)->Level();
}

void Int0::WriteReg(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
{
    auto* self = static_cast<Int0*>(param);
    if (addr == kMcucr) {
        if (self->mcucrWrite_)
            self->mcucrWrite_(avr, addr, v, self->mcucrParam_);
        else
            avr->data[addr] = v;
    } else if (addr == kGifr) {
        // A one clears a flag: INTF0, PCIF.
        avr->data[addr] = static_cast<std::uint8_t>(avr->data[addr] & ~v);
        if (v & (1 << kInt0Bit)) avr_clear_interrupt(avr, &self->vector_);
        avr_int_vector_t& pcint = Tiny13(avr).portb.pcint;
        if (v & (1 << pcint.raised.bit)) avr_clear_interrupt(avr, &pcint);
        return;
    } else {
        avr->data[addr] = v;
        // A flag set while its interrupt was off interrupts once it is on.
        for (avr_int_vector_t* vec : {&self->vector_, &Tiny13(avr).portb.pcint})
            if (avr_regbit_get(avr, vec->raised) && avr_regbit_get(avr, vec->enable) && !vec->pending) {
                avr_regbit_clear(avr, vec->raised);
                avr_raise_interrupt(avr, vec);
            }
    }
    self->Level();
}
