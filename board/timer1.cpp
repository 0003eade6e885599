#include "board/timer1.h"

#include <algorithm>
#include <cmath>

namespace {

// TCCR1
constexpr std::uint8_t kCtc1 = 0x80, kPwm1a = 0x40;
// GTCCR: TSM and PSR0 belong to timer0's prescaler.
constexpr std::uint8_t kTsm = 0x80, kPwm1b = 0x40, kFoc1b = 0x08, kFoc1a = 0x04, kPsr1 = 0x02, kPsr0 = 0x01;
constexpr std::uint8_t kGtccrTimer1 = 0x70;   // PWM1B, COM1B1:0: kept; FOC1x, PSR1 strobes
// PLLCSR
constexpr std::uint8_t kLsm = 0x80, kPcke = 0x04, kPlle = 0x02, kPlock = 0x01;
constexpr std::uint8_t kPrtim1 = 0x08;
// TIMSK/TIFR: OCIE1A/OCF1A 6, OCIE1B/OCF1B 5, TOIE1/TOV1 2; timer0's 4, 3, 1.
constexpr std::uint8_t kTimerFlags = 0x7E;
// Port B bits: OC1A PB1, /OC1A PB0, OC1B PB4, /OC1B PB3.
constexpr std::uint8_t kOcPin[2] = {0x02, 0x10}, kOcInvPin[2] = {0x01, 0x08};

avr_regbit_t Bit(int reg, int bit)
{
    avr_regbit_t b{};
    b.reg = static_cast<std::uint32_t>(reg);
    b.bit = static_cast<std::uint32_t>(bit);
    b.mask = 1;
    return b;
}

}  // namespace

Timer1::Timer1(avr_t* avr, const Timer1Registers& registers, int cksel, std::function<double()> hz,
               std::function<void()> onOutput)
    : avr_(avr), r_(registers), cksel_(cksel), pllSystem_(cksel == 1), hz_(std::move(hz)),
      onOutput_(std::move(onOutput))
{
    compare_[0].vector = static_cast<std::uint8_t>(r_.compareAVector);   // TIM1_COMPA
    compare_[0].enable = Bit(r_.timsk, 6);
    compare_[0].raised = Bit(r_.tifr, 6);
    compare_[1].vector = static_cast<std::uint8_t>(r_.compareBVector);   // TIM1_COMPB
    compare_[1].enable = Bit(r_.timsk, 5);
    compare_[1].raised = Bit(r_.tifr, 5);
    overflow_.vector = static_cast<std::uint8_t>(r_.overflowVector);     // TIM1_OVF
    overflow_.enable = Bit(r_.timsk, 2);
    overflow_.raised = Bit(r_.tifr, 2);
    for (avr_int_vector_t* v : {&compare_[0], &compare_[1], &overflow_}) avr_register_vector(avr, v);

    const auto previous = [avr](int reg, avr_io_write_t& w, void*& p) {
        const avr_io_addr_t io = AVR_DATA_TO_IO(reg);
        w = avr->io[io].w.c;
        p = avr->io[io].w.param;
    };
    previous(r_.timsk, timskWrite_, timskParam_);   // timer0's
    previous(r_.tifr, tifrWrite_, tifrParam_);      // timer0's, then simavr's timers'
    previous(r_.gtccr, gtccrWrite_, gtccrParam_);
    previous(r_.prr, prrWrite_, prrParam_);
    for (int reg : {r_.tccr1, r_.gtccr, r_.tcnt1, r_.ocr1a, r_.ocr1b, r_.ocr1c, r_.timsk, r_.tifr, r_.pllcsr, r_.prr}) {
        const avr_io_addr_t io = AVR_DATA_TO_IO(reg);
        avr->io[io].w.c = &Timer1::WriteReg;
        avr->io[io].w.param = this;
    }
    for (int reg : {r_.tccr1, r_.gtccr, r_.tcnt1, r_.ocr1a, r_.ocr1b, r_.ocr1c, r_.pllcsr}) {
        const avr_io_addr_t io = AVR_DATA_TO_IO(reg);
        avr->io[io].r.c = &Timer1::ReadReg;
        avr->io[io].r.param = this;
        avr->data[reg] = 0;
    }
    // OCR1C starts at 0xFF; with the PLL as the system clock PLLE reads 1
    // and the PLL is locked from the start.
    avr->data[r_.ocr1c] = ocr_[2] = 0xFF;
    if (pllSystem_) avr->data[r_.pllcsr] = kPlle | kPlock;
}

Timer1::~Timer1()
{
    avr_cycle_timer_cancel(avr_, &Timer1::OnEvent, this);
    for (avr_int_vector_t* v : {&compare_[0], &compare_[1], &overflow_}) avr_free_irq(v->irq, AVR_INT_IRQ_COUNT);
}

int Timer1::Com(int ch) const
{
    return ((ch == 0 ? tccr1_ : gtccr_) >> 4) & 3;
}

bool Timer1::Pwm(int ch) const { return ch == 0 ? (tccr1_ & kPwm1a) != 0 : (gtccr_ & kPwm1b) != 0; }

bool Timer1::Resets() const { return (tccr1_ & kCtc1) || Pwm(0) || Pwm(1); }

std::uint8_t Timer1::Pins() const
{
    std::uint8_t pins = 0;
    for (int ch = 0; ch < 2; ++ch) {
        const int com = Com(ch);
        if (com != 0) pins |= kOcPin[ch];
        if (com == 1 && Pwm(ch)) pins |= kOcInvPin[ch];   // the complementary output
    }
    return pins;
}

std::uint8_t Timer1::Levels() const
{
    std::uint8_t levels = 0;
    for (int ch = 0; ch < 2; ++ch)
        levels |= static_cast<std::uint8_t>((out_[ch] ? kOcPin[ch] : 0) | (outInv_[ch] ? kOcInvPin[ch] : 0));
    return static_cast<std::uint8_t>(levels & Pins());
}

std::int64_t Timer1::PckPerCycle() const
{
    // PCK is 64 MHz: 4 times the PLL's system clock (16 MHz), 8 times the 8
    // MHz oscillator, 4 times the ATtiny15 mode's 6.4 MHz (25.6 MHz), 500
    // times the 128 kHz oscillator; LSM halves it (not with the PLL as the
    // system clock). CLKPR divides the CPU clock, not PCK.
    std::int64_t k = cksel_ == 4 ? 500 : cksel_ == 2 ? 8 : 4;
    if (lsm_ && !pllSystem_) k /= 2;
    const int division = std::min(avr_->data[r_.clkpr] & 0x0F, 8);
    return k << division;
}

std::int64_t Timer1::Now(std::uint64_t cycle) const
{
    return on_ ? static_cast<std::int64_t>(cycle) * k_ - offset_ : frozen_;
}

bool Timer1::Counting() const { return on_ && div_ != 0 && !prescalerHeld_; }

template <class F>
void Timer1::Change(F&& change)
{
    const std::uint64_t cycle = avr_->cycle;
    Sync(cycle);
    const std::int64_t t = Now(cycle);
    const bool wasPcke = pcke_;
    const std::uint8_t before = Levels();
    const std::uint8_t pinsBefore = Pins();
    change(t);
    if (pcke_ != wasPcke) {
        // Another clock feeds the prescaler: it starts anew.
        prescalerAt_ = t;
        tickAt_ = t;
    }
    for (int ch = 0; ch < 2; ++ch)
        if (!DeadTime(ch) || riseAt_[ch] == kNone) Output(ch, false);
    k_ = pcke_ ? PckPerCycle() : 1;
    on_ = ClockOn();
    if (on_)
        offset_ = static_cast<std::int64_t>(cycle) * k_ - t;
    else
        frozen_ = t;
    if ((Levels() != before || Pins() != pinsBefore) && onOutput_) onOutput_();
    Schedule();
}

void Timer1::Halt(std::uint64_t)
{
    if (!halted_) Change([this](std::int64_t) { halted_ = true; });
}

void Timer1::Resume(std::uint64_t)
{
    if (halted_) Change([this](std::int64_t) { halted_ = false; });
}

void Timer1::ClockChanged()
{
    Change([](std::int64_t) {});
}

void Timer1::Raise(avr_int_vector_t& vector) { avr_raise_interrupt(avr_, &vector); }

void Timer1::Set(int ch, bool level)
{
    if (oc_[ch] == level) return;
    oc_[ch] = level;
    Output(ch, true);
    if (Com(ch) != 0 && onOutput_) onOutput_();
}

void Timer1::Output(int ch, bool delayed)
{
    riseAt_[ch] = kNone;
    if (!delayed || !DeadTime(ch)) {
        out_[ch] = oc_[ch];
        outInv_[ch] = !oc_[ch];
        return;
    }
    // The falling output follows at once; the rising one after DT1xH (OC1x)
    // or DT1xL (/OC1x) periods of the dead-time prescaler (the timer's
    // clock, CK or PCK, by 1, 2, 4 or 8), counted from this count. A
    // dead time longer than the pulse leaves it out.
    const int dt = avr_->data[ch == 0 ? r_.dt1a : r_.dt1b];
    const std::int64_t delay = static_cast<std::int64_t>(oc_[ch] ? dt >> 4 : dt & 0x0F)
                               << (avr_->data[r_.dtps1] & 3);
    out_[ch] = outInv_[ch] = false;
    if (delay == 0) {
        out_[ch] = oc_[ch];
        outInv_[ch] = !oc_[ch];
    } else {
        riseAt_[ch] = tickAt_ + delay;
        riseInv_[ch] = !oc_[ch];
    }
}

void Timer1::Match(int ch)
{
    Raise(compare_[ch]);
    const int com = Com(ch);
    if (com == 0) return;
    if (Pwm(ch))
        Set(ch, com == 3);   // cleared at the match (01, 10), set (11)
    else
        Set(ch, com == 1 ? !oc_[ch] : com == 3);   // toggle, clear, set
}

void Timer1::Bottom()
{
    // PWM: the outputs start their period at 0, except that OCR1x at 0
    // keeps them cleared (set with COM1x 11) all period, as the data
    // sheet's table of the PWM outputs at 0 and OCR1C says.
    for (int ch = 0; ch < 2; ++ch) {
        const int com = Com(ch);
        if (Pwm(ch) && com != 0 && ocr_[ch] != 0) Set(ch, com != 3);
    }
}

void Timer1::Latch()
{
    // PWM: OCR1A and OCR1B take their buffer when the counter reaches OCR1C.
    for (int ch = 0; ch < 2; ++ch)
        if (Pwm(ch)) ocr_[ch] = ocrBuffer_[ch];
}

void Timer1::Step()
{
    tickAt_ += div_;
    const std::uint8_t c = tcnt_;
    const bool block = block_;
    block_ = false;
    // A match as the counter leaves OCR1x (the output changes with the
    // next count), not right after a write made them equal; OCR1C as TOP
    // resets it at the next count (also right after such a write: the
    // counter never runs past TOP).
    if (!block)
        for (int ch = 0; ch < 2; ++ch)
            if (c == ocr_[ch]) Match(ch);
    const bool top = Resets() && c == ocr_[2];
    if (top || c == 0xFF) {
        // TOV1 from 0xFF to 0; in PWM also from OCR1C to 0.
        if (c == 0xFF || (Pwm(0) || Pwm(1))) Raise(overflow_);
        tcnt_ = 0;
        if (ocr_[2] == 0) Latch();
        Bottom();
    } else {
        tcnt_ = static_cast<std::uint8_t>(c + 1);
        if (tcnt_ == ocr_[2]) Latch();
    }
}

std::uint64_t Timer1::TicksToEvent() const
{
    const int c = tcnt_;
    const int end = Resets() && c <= ocr_[2] ? ocr_[2] : 0xFF;
    std::uint64_t n = static_cast<std::uint64_t>(end - c + 1);
    const auto consider = [&](int ticks) {
        if (ticks >= 1) n = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(ticks));
    };
    for (int ch = 0; ch < 2; ++ch) {
        if (ocr_[ch] >= c && ocr_[ch] <= end) consider(ocr_[ch] - c + 1);
        if (Pwm(ch) && ocrBuffer_[ch] != ocr_[ch]) consider(ocr_[2] - c);   // the latch
    }
    if (block_) return 1;
    return n;
}

void Timer1::Count(std::uint64_t ticks)
{
    if (ticks == 0) return;
    tickAt_ += static_cast<std::int64_t>(ticks) * div_;
    tcnt_ = static_cast<std::uint8_t>(tcnt_ + ticks);
    block_ = false;
}

void Timer1::Sync(std::uint64_t cycle)
{
    if (!on_) return;
    const std::int64_t now = Now(cycle);
    for (;;) {
        // Counts up to the next held-back edge first (a count at the same
        // time comes before it), then the edge.
        const std::int64_t rise = std::min(riseAt_[0], riseAt_[1]);
        const std::int64_t bound = std::min(now, rise);
        while (Counting() && tickAt_ + div_ <= bound) {
            const auto avail = static_cast<std::uint64_t>((bound - tickAt_) / div_);
            const std::uint64_t quiet = TicksToEvent() - 1;
            if (avail <= quiet) {
                Count(avail);
                break;
            }
            Count(quiet);
            Step();
        }
        if (std::min(riseAt_[0], riseAt_[1]) != rise) continue;   // a count moved it: count on
        if (rise > now) break;
        const int ch = riseAt_[0] == rise ? 0 : 1;
        riseAt_[ch] = kNone;
        (riseInv_[ch] ? outInv_ : out_)[ch] = true;
        if (onOutput_) onOutput_();
    }
}

std::int64_t Timer1::NextEvent() const
{
    std::int64_t at = std::min(riseAt_[0], riseAt_[1]);
    if (Counting()) at = std::min(at, tickAt_ + static_cast<std::int64_t>(TicksToEvent()) * div_);
    return at;
}

void Timer1::Schedule()
{
    avr_cycle_timer_cancel(avr_, &Timer1::OnEvent, this);
    if (!on_ || NextEvent() == kNone) return;
    // The first cycle at or after the count or edge that does something.
    const auto cycle = static_cast<std::uint64_t>((NextEvent() + offset_ + k_ - 1) / k_);
    avr_cycle_timer_register(avr_, cycle > avr_->cycle ? cycle - avr_->cycle : 1, &Timer1::OnEvent, this);
}

avr_cycle_count_t Timer1::OnEvent(avr_t* avr, avr_cycle_count_t when, void* param)
{
    auto* self = static_cast<Timer1*>(param);
    const std::uint64_t cycle = std::max<std::uint64_t>(when, avr->cycle);
    self->Sync(cycle);
    if (!self->on_ || self->NextEvent() == kNone) return 0;
    const auto next = static_cast<std::uint64_t>((self->NextEvent() + self->offset_ + self->k_ - 1) / self->k_);
    return std::max<std::uint64_t>(next, cycle + 1);
}

uint8_t Timer1::ReadReg(avr_t* avr, avr_io_addr_t addr, void* param)
{
    auto* self = static_cast<Timer1*>(param);
    const Timer1Registers& r = self->r_;
    const int reg = addr;
    if (reg == r.pllcsr) {
        const bool on = self->PllOn();
        return static_cast<std::uint8_t>((self->lsm_ ? kLsm : 0) | (self->pcke_ ? kPcke : 0) | (on ? kPlle : 0) |
                                         (on && avr->cycle >= self->lockAt_ ? kPlock : 0));
    }
    // Powered down by PRTIM1: its registers cannot be read (read as 0).
    if (reg == r.gtccr)
        return static_cast<std::uint8_t>(self->off_ ? self->gtccrOther_ : self->gtccr_ | self->gtccrOther_);
    if (self->off_) return 0;
    if (reg == r.tcnt1) {
        self->Sync(avr->cycle);
        return self->tcnt_;
    }
    if (reg == r.tccr1) return self->tccr1_;
    if (reg == r.ocr1c) return self->ocr_[2];
    return self->ocrBuffer_[reg == r.ocr1a ? 0 : 1];
}

bool Timer1::Peek(int reg, std::uint64_t cycle, std::uint8_t& value) const
{
    const Timer1Registers& r = r_;
    if (reg != r.tccr1 && reg != r.gtccr && reg != r.tcnt1 && reg != r.ocr1a && reg != r.ocr1b && reg != r.ocr1c &&
        reg != r.pllcsr)
        return false;
    if (reg != r.tcnt1 || off_) {
        value = ReadReg(avr_, static_cast<avr_io_addr_t>(reg), const_cast<Timer1*>(this));   // no side effect
        return true;
    }
    // The counts since the last one the unit made, up to the next that
    // does something (an event due this very cycle is counted when served).
    value = tcnt_;
    if (!on_ || !Counting()) return true;
    const std::int64_t now = Now(cycle);
    if (tickAt_ + div_ > now) return true;
    const auto avail = static_cast<std::uint64_t>((now - tickAt_) / div_);
    value = static_cast<std::uint8_t>(tcnt_ + std::min(avail, TicksToEvent() - 1));
    return true;
}

void Timer1::WriteReg(avr_t*, avr_io_addr_t addr, uint8_t v, void* param)
{
    static_cast<Timer1*>(param)->Write(addr, v);
}

void Timer1::Write(int reg, std::uint8_t v)
{
    avr_t* avr = avr_;
    const Timer1Registers& r = r_;
    if (reg == r.timsk) {
        if (timskWrite_)
            timskWrite_(avr, static_cast<avr_io_addr_t>(reg), v, timskParam_);
        else
            avr->data[reg] = v;
        // A flag already set interrupts once its enable bit is set.
        for (avr_int_vector_t* vec : {&compare_[0], &compare_[1], &overflow_})
            if (avr_regbit_get(avr, vec->raised) && avr_regbit_get(avr, vec->enable)) {
                avr_regbit_clear(avr, vec->raised);
                avr_raise_interrupt(avr, vec);
            }
        return;
    }
    if (reg == r.tifr) {
        // A one written clears that flag, and no other: timer0's writer
        // clears its own, and simavr's writers behind it every flag that is
        // set; what they cleared beyond the ones written is set again.
        Sync(avr->cycle);
        const std::uint8_t before = static_cast<std::uint8_t>(avr->data[reg] & kTimerFlags);
        const std::uint8_t keep = static_cast<std::uint8_t>(before & ~v);
        for (avr_int_vector_t* vec : {&compare_[0], &compare_[1], &overflow_})
            if (v & (1 << vec->raised.bit)) avr_clear_interrupt(avr, vec);
        if (tifrWrite_) tifrWrite_(avr, static_cast<avr_io_addr_t>(reg), v, tifrParam_);
        // (Timer0's writer may have counted up to now and raised a flag.)
        const std::uint8_t raised = static_cast<std::uint8_t>(avr->data[reg] & kTimerFlags & ~before);
        avr->data[reg] = static_cast<std::uint8_t>((avr->data[reg] & ~kTimerFlags) | keep | raised);
        return;
    }
    if (reg == r.prr) {
        if (prrWrite_)
            prrWrite_(avr, static_cast<avr_io_addr_t>(reg), v, prrParam_);
        else
            avr->data[reg] = static_cast<std::uint8_t>(v & 0x0F);
        const bool off = (v & kPrtim1) != 0;
        if (off != off_) Change([&](std::int64_t) { off_ = off; });
        return;
    }
    if (reg == r.pllcsr) {
        Change([&](std::int64_t) {
            const bool wasOn = PllOn();
            const bool plle = (v & kPlle) != 0;
            if (plle && !wasOn) {
                const double hz = hz_();
                lockAt_ = avr->cycle + static_cast<std::uint64_t>(std::llround(kLockUs * hz / 1e6));
            }
            plle_ = plle;
            // PCKE only once the PLL runs (set before this write); LSM not
            // with the PLL as the system clock.
            pcke_ = (v & kPcke) && wasOn && PllOn();
            lsm_ = (v & kLsm) && !pllSystem_;
            avr->data[reg] = ReadReg(avr, static_cast<avr_io_addr_t>(reg), this);
        });
        return;
    }
    if (reg == r.gtccr) {
        if (gtccrWrite_) gtccrWrite_(avr, static_cast<avr_io_addr_t>(reg), v, gtccrParam_);
        // Timer0's part: TSM kept, PSR0 only held with TSM.
        gtccrOther_ = static_cast<std::uint8_t>(v & kTsm ? v & (kTsm | kPsr0) : 0);
        if (off_) return;
        Change([&](std::int64_t t) {
            gtccr_ = static_cast<std::uint8_t>(v & kGtccrTimer1);
            if (v & kPsr1) {
                prescalerAt_ = t;
                tickAt_ = t;
            }
            const bool held = (v & kTsm) && (v & kPsr1);
            if (held) gtccr_ |= kPsr1;
            if (prescalerHeld_ && !held) {
                prescalerAt_ = t;
                tickAt_ = t;
            }
            prescalerHeld_ = held;
            // FOC1x: a compare match's output action, without its flag,
            // outside PWM (COM1B as written in this same write).
            for (int ch = 0; ch < 2; ++ch)
                if ((v & (ch == 0 ? kFoc1a : kFoc1b)) && !Pwm(ch) && Com(ch) != 0) {
                    const int com = Com(ch);
                    Set(ch, com == 1 ? !oc_[ch] : com == 3);
                }
            if (!Pwm(1)) ocr_[1] = ocrBuffer_[1];
        });
        return;
    }
    // TCCR1, TCNT1, OCR1A/B/C: ignored while PRTIM1 powers the unit down.
    if (off_) return;
    Change([&](std::int64_t t) {
        if (reg == r.tccr1) {
            tccr1_ = v;
            avr->data[reg] = v;
            const int cs = v & 0x0F;
            const std::int64_t div = cs == 0 ? 0 : std::int64_t{1} << (cs - 1);
            if (div != div_) {
                div_ = div;
                // The prescaler runs freely: the next count comes at its
                // next tap edge.
                if (div_) tickAt_ = prescalerAt_ + (t - prescalerAt_) / div_ * div_;
            }
            for (int ch = 0; ch < 2; ++ch)
                if (!Pwm(ch)) ocr_[ch] = ocrBuffer_[ch];
        } else if (reg == r.tcnt1) {
            tcnt_ = v;
            block_ = true;   // a count to the compare value matches; a write does not
        } else if (reg == r.ocr1c) {
            ocr_[2] = v;
        } else {
            const int ch = reg == r.ocr1a ? 0 : 1;
            ocrBuffer_[ch] = v;
            // Immediate outside PWM; else at OCR1C.
            if (!Pwm(ch)) {
                ocr_[ch] = v;
                if (v == tcnt_) block_ = true;
            }
        }
    });
}
