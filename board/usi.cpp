#include "board/usi.h"

#include <initializer_list>

namespace {

constexpr int kPortb = 0x38, kMcucr = 0x55;
constexpr std::uint8_t kPrusi = 0x02;
// USICR
constexpr std::uint8_t kUsiwm = 0x30, kUsics1 = 0x08, kUsics0 = 0x04,
                       kUsiclk = 0x02, kUsitc = 0x01;
constexpr std::uint8_t kThreeWire = 0x10;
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
    usck_ = (levels_() & kUsck) != 0;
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

std::uint8_t Usi::Drives() const
{
    return (avr_->data[kUsicr] & kUsiwm) == kThreeWire ? 0x02 : 0;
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
    if (cleared & kUsisif) avr_clear_interrupt(avr_, &start_);
    if (cleared & kUsioif) avr_clear_interrupt(avr_, &overflow_);
}

void Usi::Pins(std::uint8_t levels)
{
    const bool usck = (levels & kUsck) != 0;
    if (usck == usck_) return;
    usck_ = usck;
    if (Stopped()) return;
    const std::uint8_t cr = avr_->data[kUsicr];
    if (!(cr & kUsics1)) return;   // an internal clock: USCK is no clock
    const bool strobed = (cr & kUsiclk) != 0;
    // The start detector needs no clock.
    if (!strobed && (cr & kUsiwm) <= kThreeWire) avr_raise_interrupt(avr_, &start_);
    if (IoClockStopped()) return;
    if (usck != ((cr & kUsics0) != 0)) Shift();   // rising edge (10), falling (11)
    if (!strobed) Count();                       // both edges
    Latch();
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
