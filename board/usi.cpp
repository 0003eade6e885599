#include "board/usi.h"

#include <initializer_list>

namespace {

constexpr int kPortb = 0x38, kMcucr = 0x55;
constexpr std::uint8_t kPrusi = 0x02;
// USICR
constexpr std::uint8_t kUsiwm = 0x30, kUsics1 = 0x08, kUsics0 = 0x04,
                       kUsiclk = 0x02, kUsitc = 0x01;
constexpr std::uint8_t kThreeWire = 0x10, kTwoWire = 0x20, kTwoWireHold = 0x30;
// USISR
constexpr std::uint8_t kUsisif = 0x80, kUsioif = 0x40, kUsipf = 0x20, kUsidc = 0x10, kUsicnt = 0x0F;
constexpr std::uint8_t kFlags = kUsisif | kUsioif | kUsipf;
constexpr int kStartVector = 13, kOverflowVector = 14;
constexpr std::uint8_t kUsck = 0x04, kDi = 0x01;

avr_regbit_t Bit(int reg, int bit)
{
    avr_regbit_t b{};
    b.reg = static_cast<std::uint32_t>(reg);
    b.bit = static_cast<std::uint32_t>(bit);
    b.mask = 1;
    return b;
}

}  // namespace

Usi::Usi(avr_t* avr, std::function<std::uint8_t()> levels, std::function<void()> onOutput)
    : avr_(avr), levels_(std::move(levels)), onOutput_(std::move(onOutput))
{
    start_.vector = kStartVector;
    start_.enable = Bit(kUsicr, 7);
    start_.raised = Bit(kUsisr, 7);
    start_.raise_sticky = 1;   // only a one written clears the flags
    overflow_.vector = kOverflowVector;
    overflow_.enable = Bit(kUsicr, 6);
    overflow_.raised = Bit(kUsisr, 6);
    overflow_.raise_sticky = 1;
    for (avr_int_vector_t* v : {&start_, &overflow_}) {
        avr_register_vector(avr, v);
        avr_irq_register_notify(v->irq + AVR_INT_IRQ_RUNNING, &Usi::OnRunning, this);
    }
    for (int reg : {kUsicr, kUsisr, kUsidr, kUsibr}) {
        const avr_io_addr_t io = AVR_DATA_TO_IO(reg);
        avr->io[io].w.c = &Usi::Write;
        avr->io[io].w.param = this;
        avr->io[io].r.c = nullptr;
        avr->data[reg] = 0;
    }
    const std::uint8_t now = levels_();
    usck_ = (now & kUsck) != 0;
    sda_ = (now & kDi) != 0;
}

Usi::~Usi()
{
    avr_free_irq(start_.irq, AVR_INT_IRQ_COUNT);
    avr_free_irq(overflow_.irq, AVR_INT_IRQ_COUNT);
}

bool Usi::Stopped() const { return (avr_->data[kPrr] & kPrusi) != 0; }

bool Usi::IoClockStopped() const
{
    // Power-down (SM 10) and ADC noise reduction (SM 01) stop the I/O clock.
    const int mode = (avr_->data[kMcucr] >> 3) & 3;
    return avr_->state == cpu_Sleeping && (mode == 1 || mode == 2);
}

bool Usi::TwoWire() const { return (avr_->data[kUsicr] & kTwoWire) != 0; }

std::uint8_t Usi::Drives() const
{
    const std::uint8_t mode = avr_->data[kUsicr] & kUsiwm;
    return mode == kThreeWire ? 0x02 : mode & kTwoWire ? kDi | kUsck : 0;
}

bool Usi::Held() const
{
    const std::uint8_t sr = avr_->data[kUsisr];
    return ((sr & kUsisif) && startHold_) || ((avr_->data[kUsicr] & kUsiwm) == kTwoWireHold && (sr & kUsioif));
}

std::uint8_t Usi::Levels(std::uint8_t applied) const
{
    if (!TwoWire()) return do_ ? 0x02 : 0;
    // Open drain: low where the output or PORTB is 0 (SCL also while held),
    // else released to what the board applies.
    const std::uint8_t port = avr_->data[kPortb];
    const bool sda = do_ && (port & kDi), scl = (port & kUsck) && !Held();
    return static_cast<std::uint8_t>((sda ? applied & kDi : 0) | (scl ? applied & kUsck : 0));
}

void Usi::Write(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
{
    auto* self = static_cast<Usi*>(param);
    if (self->Stopped()) return;   // no clock: the registers keep their state
    if (addr == kUsicr) {
        self->WriteControl(v);
    } else if (addr == kUsisr) {
        // SBI and CBI write their own bit only (registers 0x00..0x1F): SBI on
        // a flag clears just that one, CBI on a flag does nothing. The
        // instruction is the one at PC, still being executed.
        const auto pc = static_cast<std::size_t>(avr->pc);
        const int op = avr->flash[pc] | avr->flash[pc + 1] << 8;
        const bool thisRegister = ((op >> 3) & 0x1F) == AVR_DATA_TO_IO(addr);
        const bool sbi = (op & 0xFF00) == 0x9A00 && thisRegister, cbi = (op & 0xFF00) == 0x9800 && thisRegister;
        if (sbi || cbi) {
            const auto bit = static_cast<std::uint8_t>(1 << (op & 7));
            const std::uint8_t count = avr->data[addr] & kUsicnt;
            const std::uint8_t flag = (sbi && (bit & kFlags)) ? bit : 0;
            const int counter = (bit & kUsicnt) ? (sbi ? count | bit : count & ~bit) : count;
            v = static_cast<std::uint8_t>(flag | counter);
        }
        self->WriteStatus(v);
    } else if (addr == kUsidr) {
        avr->data[addr] = v;
        self->Latch();
    }
    // USIBR is read only.
    if (self->TwoWire()) {
        // SDA or SCL may have moved: the detectors and the clock see it.
        self->Pins(self->levels_());
        if (self->onOutput_) self->onOutput_();
    }
}

void Usi::WriteControl(std::uint8_t v)
{
    const std::uint8_t before = avr_->data[kUsicr];
    const int cs = (v >> 2) & 3;
    // USICLK is a strobe (reads 0) with an internal clock, a select bit
    // with an external one; USITC always reads 0.
    avr_->data[kUsicr] = static_cast<std::uint8_t>(v & ~kUsitc & ((cs & 2) ? 0xFF : ~kUsiclk));
    if (v & kUsitc) TogglePin();   // USCK's edge, when the pin is the clock
    if (cs == 0 && (v & kUsiclk)) {
        Shift();
        Count();
    } else if ((cs & 2) && (v & kUsiclk) && (v & kUsitc)) {
        Count();   // the counter counts USITC strobes
    }
    Latch();
    Reraise();
    if ((before ^ avr_->data[kUsicr]) & kUsiwm && onOutput_) onOutput_();
}

void Usi::WriteStatus(std::uint8_t v)
{
    const std::uint8_t old = avr_->data[kUsisr];
    const std::uint8_t cleared = v & kFlags;
    avr_->data[kUsisr] = static_cast<std::uint8_t>((old & ~cleared & (kFlags | kUsidc)) | (v & kUsicnt));
    if (cleared & kUsisif) {
        avr_clear_interrupt(avr_, &start_);
        startHold_ = false;   // SCL released
    }
    if (cleared & kUsioif) avr_clear_interrupt(avr_, &overflow_);
}

void Usi::Pins(std::uint8_t levels)
{
    // In two-wire mode what the USI does may move SDA or SCL again (a hold
    // after an overflow, a new bit on SDA): looked at once more.
    for (int look = 0; look < 3 && Edge(levels); ++look) levels = levels_();
}

bool Usi::Edge(std::uint8_t levels)
{
    const bool scl = (levels & kUsck) != 0, sda = (levels & kDi) != 0;
    const bool sclChanged = scl != usck_, sdaChanged = sda != sda_, sclWasHigh = usck_;
    usck_ = scl;
    sda_ = sda;
    if (Stopped()) return false;
    const std::uint8_t cr = avr_->data[kUsicr];
    const bool twoWire = TwoWire();
    const bool asleep = IoClockStopped();
    bool moved = false;
    if (twoWire) {
        // SDA falling while SCL is high: a start condition; rising: a stop.
        // The start detector needs no clock.
        if (sdaChanged && sclWasHigh && scl) {
            if (!sda)
                avr_raise_interrupt(avr_, &start_);
            else
                avr_->data[kUsisr] |= kUsipf;
        }
        // SCL pulled low after a start stays low until USISIF is cleared.
        if (sclChanged && !scl && (avr_->data[kUsisr] & kUsisif)) startHold_ = true;
        std::uint8_t& sr = avr_->data[kUsisr];
        sr = static_cast<std::uint8_t>(do_ != sda ? sr | kUsidc : sr & ~kUsidc);
    }
    if (!sclChanged || !(cr & kUsics1)) return false;   // an internal clock: USCK is no clock
    const bool strobed = (cr & kUsiclk) != 0;
    // Outside the two-wire modes every edge sets USISIF.
    if (!strobed && !twoWire) avr_raise_interrupt(avr_, &start_);
    if (asleep) return false;   // the I/O clock stood at this edge, also at one that woke the chip
    const bool before = do_;
    if (scl != ((cr & kUsics0) != 0)) Shift();   // rising edge (10), falling (11)
    if (!strobed) Count();                       // both edges
    Latch();
    moved = twoWire && (do_ != before || Held());
    return moved;
}

void Usi::CompareMatch()
{
    if (Stopped() || IoClockStopped() || ((avr_->data[kUsicr] >> 2) & 3) != 1) return;
    Shift();
    Count();
    Latch();
}

void Usi::Shift()
{
    const bool di = (levels_() & kDi) != 0;
    avr_->data[kUsidr] = static_cast<std::uint8_t>(avr_->data[kUsidr] << 1 | (di ? 1 : 0));
}

void Usi::Count()
{
    std::uint8_t& sr = avr_->data[kUsisr];
    const auto count = static_cast<std::uint8_t>((sr + 1) & kUsicnt);
    sr = static_cast<std::uint8_t>((sr & ~kUsicnt) | count);
    if (count != 0) return;
    avr_->data[kUsibr] = avr_->data[kUsidr];   // the transfer is complete
    avr_raise_interrupt(avr_, &overflow_);
}

void Usi::Latch()
{
    // Open during the first half of USCK's cycle (low before a rising
    // sampling edge, high before a falling one); always with an internal
    // clock. Closed, it holds the bit the other side samples.
    const std::uint8_t cr = avr_->data[kUsicr];
    const bool open = !(cr & kUsics1) || usck_ == ((cr & kUsics0) != 0);
    if (!open) return;
    const bool level = (avr_->data[kUsidr] & 0x80) != 0;
    if (level == do_) return;
    do_ = level;
    if (Drives() && onOutput_) onOutput_();
}

void Usi::TogglePin()
{
    // Through PORTB's writer: the port, the board and USCK's edge see it.
    const avr_io_addr_t io = AVR_DATA_TO_IO(kPortb);
    const auto v = static_cast<std::uint8_t>(avr_->data[kPortb] ^ kUsck);
    if (avr_->io[io].w.c)
        avr_->io[io].w.c(avr_, kPortb, v, avr_->io[io].w.param);
    else
        avr_->data[kPortb] = v;
}

void Usi::Reraise()
{
    for (avr_int_vector_t* v : {&start_, &overflow_})
        if (avr_regbit_get(avr_, v->raised) && avr_regbit_get(avr_, v->enable) && !v->pending)
            avr_raise_interrupt(avr_, v);
}

void Usi::OnRunning(avr_irq_t*, uint32_t value, void* param)
{
    // The handler returned with its flag still set: it interrupts again.
    if (value == 0) static_cast<Usi*>(param)->Reraise();
}
