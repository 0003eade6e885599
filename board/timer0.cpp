#include "board/timer0.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kDivisors[8] = {0, 1, 8, 64, 256, 1024, 0, 0};

avr_regbit_t Bit(int reg, int bit)
{
    avr_regbit_t b{};
    b.reg = static_cast<std::uint32_t>(reg);
    b.bit = static_cast<std::uint32_t>(bit);
    b.mask = 1;
    return b;
}

}  // namespace

Timer0::Timer0(avr_t* avr, const Timer0Registers& registers, std::function<void()> onOutput)
    : avr_(avr), r_(registers), onOutput_(std::move(onOutput))
{
    overflow_.vector = static_cast<std::uint8_t>(r_.overflowVector);   // TIM0_OVF
    overflow_.enable = Bit(r_.timsk, 1);
    overflow_.raised = Bit(r_.tifr, 1);
    compare_[0].vector = static_cast<std::uint8_t>(r_.compareAVector);   // TIM0_COMPA
    compare_[0].enable = Bit(r_.timsk, r_.compareABit);
    compare_[0].raised = Bit(r_.tifr, r_.compareABit);
    compare_[1].vector = static_cast<std::uint8_t>(r_.compareBVector);   // TIM0_COMPB
    compare_[1].enable = Bit(r_.timsk, 3);
    compare_[1].raised = Bit(r_.tifr, 3);
    if (r_.sharedTifr) {
        const avr_io_addr_t tifr = AVR_DATA_TO_IO(r_.tifr);
        tifrWrite_ = avr->io[tifr].w.c;
        tifrParam_ = avr->io[tifr].w.param;
    }
    avr_register_vector(avr, &overflow_);
    avr_register_vector(avr, &compare_[0]);
    avr_register_vector(avr, &compare_[1]);
    for (int reg : {r_.tccr0a, r_.tccr0b, r_.tcnt0, r_.ocr0a, r_.ocr0b, r_.timsk, r_.tifr}) {
        const avr_io_addr_t io = AVR_DATA_TO_IO(reg);
        avr->io[io].w.c = &Timer0::WriteReg;
        avr->io[io].w.param = this;
        if (reg == r_.tifr && r_.sharedTifr) continue;   // the other timer reads it as it did
        avr->io[io].r.c = nullptr;
        avr->io[io].r.param = nullptr;
        avr->data[reg] = 0;
    }
    const avr_io_addr_t io = AVR_DATA_TO_IO(r_.tcnt0);
    avr->io[io].r.c = &Timer0::ReadTcnt;
    avr->io[io].r.param = this;
    const avr_io_addr_t prr = AVR_DATA_TO_IO(r_.prr);
    prrWrite_ = avr->io[prr].w.c;
    prrParam_ = avr->io[prr].w.param;
    avr->io[prr].w.c = &Timer0::WritePrr;
    avr->io[prr].w.param = this;
}

Timer0::~Timer0()
{
    avr_cycle_timer_cancel(avr_, &Timer0::OnEvent, this);
    avr_free_irq(overflow_.irq, AVR_INT_IRQ_COUNT);
    avr_free_irq(compare_[0].irq, AVR_INT_IRQ_COUNT);
    avr_free_irq(compare_[1].irq, AVR_INT_IRQ_COUNT);
}

std::uint8_t Timer0::Mode() const
{
    return static_cast<std::uint8_t>((avr_->data[r_.tccr0a] & 0x03) | ((avr_->data[r_.tccr0b] & 0x08) >> 1));
}

bool Timer0::PwmMode() const { return (Mode() & 1) != 0; }
bool Timer0::PhaseCorrect() const { return Mode() == 1 || Mode() == 5; }

int Timer0::Top() const
{
    const std::uint8_t m = Mode();
    return (m == 2 || m == 5 || m == 7) ? ocr_[0] : 0xFF;
}

bool Timer0::Connected(int ch) const
{
    const int com = (avr_->data[r_.tccr0a] >> (ch == 0 ? 6 : 4)) & 3;
    if (com == 0) return false;
    // COM0x 01 in a PWM mode: OC0A toggles with WGM02 set; else disconnected.
    if (com == 1 && PwmMode()) return ch == 0 && (Mode() & 4);
    return true;
}

bool Timer0::Pwm(int ch) const
{
    return PwmMode() && ((avr_->data[r_.tccr0a] >> (ch == 0 ? 7 : 5)) & 1);
}

void Timer0::Set(int ch, bool level)
{
    if (oc_[ch] == level) return;
    oc_[ch] = level;
    if (Connected(ch) && onOutput_) onOutput_();
}

void Timer0::Match(int ch, bool upward)
{
    avr_raise_interrupt(avr_, &compare_[ch]);
    if (ch == 0 && onCompareA) onCompareA();
    const int com = (avr_->data[r_.tccr0a] >> (ch == 0 ? 6 : 4)) & 3;
    if (!Connected(ch)) return;
    if (com == 1) {
        Set(ch, !oc_[ch]);
    } else if (!PwmMode()) {
        Set(ch, com == 3);
    } else if (PhaseCorrect()) {
        // Cleared on the match counting up, set counting down (10); inverted (11).
        Set(ch, upward ? com == 3 : com == 2);
    } else {
        Set(ch, com == 3);   // fast PWM: cleared at the match (10), set (11)
    }
}

void Timer0::Bottom()
{
    // Fast PWM: the outputs start their period; OCR0x take the buffer.
    if (Mode() == 3 || Mode() == 7) {
        ocr_[0] = avr_->data[r_.ocr0a];
        ocr_[1] = avr_->data[r_.ocr0b];
        for (int ch = 0; ch < 2; ++ch) {
            const int com = (avr_->data[r_.tccr0a] >> (ch == 0 ? 6 : 4)) & 3;
            if (com >= 2) Set(ch, com == 2);
        }
    }
}

void Timer0::Step()
{
    tickAt_ += div_;
    const int top = Top();
    const bool block = blockMatch_;
    blockMatch_ = false;
    if (PhaseCorrect()) {
        if (up_ && tcnt_ >= top) up_ = false;
        else if (!up_ && tcnt_ == 0) up_ = true;
        tcnt_ = static_cast<std::uint8_t>(up_ ? tcnt_ + 1 : tcnt_ - 1);
        if (tcnt_ == top && up_) {
            // TOP: OCR0x take the buffer.
            ocr_[0] = avr_->data[r_.ocr0a];
            ocr_[1] = avr_->data[r_.ocr0b];
        }
        for (int ch = 0; ch < 2; ++ch)
            if (!block && tcnt_ == ocr_[ch]) Match(ch, up_);
        if (tcnt_ == 0) avr_raise_interrupt(avr_, &overflow_);
        return;
    }
    // Counting up: a match as the counter leaves OCR0x; TOP (or MAX) wraps.
    for (int ch = 0; ch < 2; ++ch)
        if (!block && tcnt_ == ocr_[ch]) Match(ch, true);
    const std::uint8_t m = Mode();
    if (tcnt_ == top || tcnt_ == 0xFF) {
        // TOV0 at MAX (normal, CTC, fast PWM 3) or at TOP (fast PWM 7).
        if (tcnt_ == 0xFF || m == 7) avr_raise_interrupt(avr_, &overflow_);
        tcnt_ = 0;
        Bottom();
    } else {
        ++tcnt_;
    }
}

std::uint64_t Timer0::TicksToEvent() const
{
    const int top = Top();
    std::uint64_t n = 0x200;
    const auto consider = [&](int ticks) {
        if (ticks >= 1) n = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(ticks));
    };
    if (PhaseCorrect()) {
        if (up_) {
            if (tcnt_ >= top) return 1;
            consider(top - tcnt_);
            for (int ch = 0; ch < 2; ++ch)
                if (ocr_[ch] > tcnt_) consider(ocr_[ch] - tcnt_);
        } else {
            if (tcnt_ == 0) return 1;
            consider(tcnt_);
            for (int ch = 0; ch < 2; ++ch)
                if (ocr_[ch] < tcnt_) consider(tcnt_ - ocr_[ch]);
        }
        return n;
    }
    const int end = tcnt_ > top ? 0xFF : top;
    consider(end - tcnt_ + 1);
    for (int ch = 0; ch < 2; ++ch)
        if (ocr_[ch] >= tcnt_ && ocr_[ch] <= end) consider(ocr_[ch] - tcnt_ + 1);
    return n;
}

std::uint8_t Timer0::Peek(std::uint64_t cycle) const
{
    if (!div_ || halted_ || cycle < tickAt_ + div_) return tcnt_;
    // Counted tick by tick as Step counts (only after a long halt of the
    // CPU, SPM's, are there more than a few due): bounded all the same.
    const std::uint64_t ticks = std::min<std::uint64_t>((cycle - tickAt_) / div_, 1u << 24);
    const int top = Top();
    std::uint8_t n = tcnt_;
    bool up = up_;
    const bool phase = PhaseCorrect();
    for (std::uint64_t i = 0; i < ticks; ++i) {
        if (phase) {
            if (up && n >= top) up = false;
            else if (!up && n == 0) up = true;
            n = static_cast<std::uint8_t>(up ? n + 1 : n - 1);
        } else {
            n = n == top || n == 0xFF ? 0 : static_cast<std::uint8_t>(n + 1);
        }
    }
    return n;
}

void Timer0::Count(std::uint64_t ticks)
{
    if (ticks == 0) return;
    tickAt_ += ticks * div_;
    tcnt_ = static_cast<std::uint8_t>(PhaseCorrect() && !up_ ? tcnt_ - ticks : tcnt_ + ticks);
    blockMatch_ = false;
}

void Timer0::Sync(std::uint64_t cycle)
{
    while (div_ && !halted_ && tickAt_ + div_ <= cycle) {
        const std::uint64_t avail = (cycle - tickAt_) / div_;
        const std::uint64_t quiet = TicksToEvent() - 1;
        if (avail <= quiet) {
            Count(avail);
            break;
        }
        Count(quiet);
        Step();
    }
}

avr_cycle_count_t Timer0::OnEvent(avr_t* avr, avr_cycle_count_t when, void* param)
{
    auto* self = static_cast<Timer0*>(param);
    self->Sync(std::max<std::uint64_t>(when, avr->cycle));
    if (!self->div_) return 0;
    return self->tickAt_ + self->TicksToEvent() * self->div_;
}

void Timer0::Halt(std::uint64_t cycle)
{
    asleep_ = true;
    Stand(cycle);
}

void Timer0::Resume(std::uint64_t cycle)
{
    asleep_ = false;
    Stand(cycle);
}

void Timer0::Stand(std::uint64_t cycle)
{
    const bool stand = asleep_ || off_;
    if (stand == halted_) return;
    if (stand) {
        Sync(cycle);
        halted_ = true;
        haltedAt_ = cycle;
        avr_cycle_timer_cancel(avr_, &Timer0::OnEvent, this);
    } else {
        halted_ = false;
        tickAt_ += cycle - haltedAt_;
        Schedule();
    }
}

void Timer0::WritePrr(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
{
    auto* self = static_cast<Timer0*>(param);
    if (self->prrWrite_)
        self->prrWrite_(avr, addr, v, self->prrParam_);
    else
        avr->data[addr] = v;
    self->off_ = (v >> self->r_.prtim0Bit) & 1;
    self->Stand(avr->cycle);
}

void Timer0::T0Edge(bool rising)
{
    const int cs = avr_->data[r_.tccr0b] & 7;
    if (halted_ || !((cs == 6 && !rising) || (cs == 7 && rising))) return;
    const bool wasA = Connected(0), wasB = Connected(1);
    Step();
    if ((Connected(0) != wasA || Connected(1) != wasB) && onOutput_) onOutput_();
}

void Timer0::Schedule()
{
    avr_cycle_timer_cancel(avr_, &Timer0::OnEvent, this);
    if (!div_ || halted_) return;
    const std::uint64_t at = tickAt_ + TicksToEvent() * div_;
    avr_cycle_timer_register(avr_, at > avr_->cycle ? at - avr_->cycle : 1, &Timer0::OnEvent, this);
}

uint8_t Timer0::ReadTcnt(avr_t* avr, avr_io_addr_t addr, void* param)
{
    auto* self = static_cast<Timer0*>(param);
    self->Sync(avr->cycle);
    avr->data[addr] = self->tcnt_;
    return self->tcnt_;
}

void Timer0::WriteReg(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
{
    auto* self = static_cast<Timer0*>(param);
    const Timer0Registers& r = self->r_;
    const int reg = addr;
    // Switched off by PRTIM0: its own registers cannot be written (the
    // interrupt mask and flags stay the interrupt logic's).
    if (self->off_ && reg != r.timsk && reg != r.tifr) return;
    self->Sync(avr->cycle);
    const bool wasA = self->Connected(0), wasB = self->Connected(1);
    if (reg == r.tccr0a) {
        avr->data[addr] = v;
    } else if (reg == r.tccr0b) {
        avr->data[addr] = static_cast<std::uint8_t>(v & 0x0F);   // FOC0x read 0
        // FOC0x: a compare match's output action without its flag (non-PWM modes).
        if (!self->PwmMode())
            for (int ch = 0; ch < 2; ++ch)
                if (v & (0x80 >> ch) && self->Connected(ch)) {
                    const int com = (avr->data[r.tccr0a] >> (ch == 0 ? 6 : 4)) & 3;
                    self->Set(ch, com == 1 ? !self->oc_[ch] : com == 3);
                }
        const std::uint32_t div = kDivisors[v & 7];
        if (div != self->div_) {
            self->div_ = div;
            self->tickAt_ = avr->cycle;
        }
    } else if (reg == r.tcnt0) {
        self->tcnt_ = v;
        avr->data[addr] = v;
        self->blockMatch_ = true;
    } else if (reg == r.ocr0a || reg == r.ocr0b) {
        avr->data[addr] = v;
        // Immediate outside the PWM modes; else at TOP or BOTTOM.
        if (!self->PwmMode()) self->ocr_[reg == r.ocr0a ? 0 : 1] = v;
    } else if (reg == r.timsk) {
        avr->data[addr] = v;
        // A flag already set interrupts once its enable bit is set.
        for (avr_int_vector_t* vec : {&self->overflow_, &self->compare_[0], &self->compare_[1]})
            if (avr_regbit_get(avr, vec->raised) && avr_regbit_get(avr, vec->enable)) {
                avr_regbit_clear(avr, vec->raised);
                avr_raise_interrupt(avr, vec);
            }
    } else if (reg == r.tifr) {
        // A one written clears the flag (the other timer's too, by its writer).
        for (avr_int_vector_t* vec : {&self->overflow_, &self->compare_[0], &self->compare_[1]})
            if (v & (1 << vec->raised.bit)) avr_clear_interrupt(avr, vec);
        if (self->tifrWrite_) self->tifrWrite_(avr, addr, v, self->tifrParam_);
    }
    if (!self->PwmMode()) {
        self->ocr_[0] = avr->data[r.ocr0a];
        self->ocr_[1] = avr->data[r.ocr0b];
    }
    if ((self->Connected(0) != wasA || self->Connected(1) != wasB) && self->onOutput_) self->onOutput_();
    self->Schedule();
}
