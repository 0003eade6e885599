#include "board/adc.h"

extern "C" {
#include <avr_acomp.h>
#include <avr_adc.h>
#include <sim_io.h>
}

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Data addresses, the same on the ATtiny13 and the ATtiny25/45/85.
constexpr int kAdcsrb = 0x23, kAdcl = 0x24, kAdch = 0x25, kAdcsra = 0x26, kAdmux = 0x27, kAcsr = 0x28;
constexpr int kPrr = 0x40;   // ATtiny25/45/85
constexpr std::uint8_t kAden = 0x80, kAdsc = 0x40, kAdate = 0x20, kAdif = 0x10;
constexpr std::uint8_t kBin = 0x80, kAcme = 0x40, kIpr = 0x20;
constexpr std::uint8_t kAdlar = 0x20;
constexpr std::uint8_t kAcd = 0x80, kAcbg = 0x40, kAco = 0x20, kAci = 0x10, kAcie = 0x08;
constexpr std::uint8_t kPradc = 0x01;
constexpr double kBandgap = 1.1, kInternal256 = 2.56;
// ADTS 2..6: the vectors whose flags trigger (INT0 and PCINT0 are 1 and 2 on both).
constexpr int kInt0Vector = 1, kPcintVector = 2;

avr_regbit_t Bit(int reg, int bit)
{
    avr_regbit_t b{};
    b.reg = static_cast<std::uint32_t>(reg);
    b.bit = static_cast<std::uint32_t>(bit);
    b.mask = 1;
    return b;
}

// The vector of that number registered last: our own units register
// theirs after simavr's modules, whose vector of the same number then
// raises nothing.
avr_int_vector_t* LastVector(avr_t* avr, int number)
{
    avr_int_vector_t* found = nullptr;
    for (int i = 0; i < avr->interrupts.vector_count; ++i)
        if (avr->interrupts.vector[i] && avr->interrupts.vector[i]->vector == number) found = avr->interrupts.vector[i];
    return found;
}

int Clamp(long code, long lo, long hi) { return static_cast<int>(std::clamp(code, lo, hi)); }

}  // namespace

Adc::Adc(avr_t* avr, AdcVariant variant, const Timer0Registers& timer0, Inputs inputs)
    : avr_(avr), variant_(variant), in_(std::move(inputs))
{
    // simavr's ADC and comparator raise nothing from here on (vector 0 is
    // never raised); its comparator no longer writes ACO.
    int doneVector = 0, compareVector = 0;
    for (avr_io_t* io = avr->io_port; io; io = io->next) {
        const std::string_view kind = io->kind ? io->kind : "";
        if (kind == "adc") {
            auto* p = reinterpret_cast<avr_adc_t*>(io);
            doneVector = p->adc.vector;
            p->adc.vector = 0;
        } else if (kind == "ac") {
            auto* p = reinterpret_cast<avr_acomp_t*>(io);
            compareVector = p->ac.vector;
            p->ac.vector = 0;
            p->aco.reg = 0;
            p->acic.reg = 0;
        }
    }
    done_.vector = static_cast<std::uint8_t>(doneVector);   // ADC
    done_.enable = Bit(kAdcsra, 3);
    done_.raised = Bit(kAdcsra, 4);
    compare_.vector = static_cast<std::uint8_t>(compareVector);   // ANA_COMP
    compare_.enable = Bit(kAcsr, 3);
    compare_.raised = Bit(kAcsr, 4);
    avr_register_vector(avr, &done_);
    avr_register_vector(avr, &compare_);

    const int numbers[] = {kInt0Vector, timer0.compareAVector, timer0.overflowVector, timer0.compareBVector,
                           kPcintVector};
    for (int i = 0; i < 5; ++i) {
        sources_[i] = {this, i + 2, LastVector(avr, numbers[i])};
        if (sources_[i].vector)
            avr_irq_register_notify(sources_[i].vector->irq + AVR_INT_IRQ_PENDING, &Adc::OnFlag, &sources_[i]);
    }
    for (int reg : {kAdcsrb, kAdcl, kAdch, kAdcsra, kAdmux, kAcsr}) {
        const avr_io_addr_t io = AVR_DATA_TO_IO(reg);
        avr->io[io].w.c = &Adc::WriteReg;
        avr->io[io].w.param = this;
        const bool read = reg == kAdcl || reg == kAdch || reg == kAcsr;
        avr->io[io].r.c = read ? &Adc::ReadReg : nullptr;
        avr->io[io].r.param = read ? this : nullptr;
        avr->data[reg] = 0;
    }
    if (variant_ == AdcVariant::TinyX5) {
        prrIrq_ = avr_iomem_getirq(avr, kPrr, nullptr, 0);
        if (prrIrq_) avr_irq_register_notify(prrIrq_, &Adc::OnPrr, this);
    }
    // The comparator's output as the chip starts: no edge.
    pins_ = in_.pins ? in_.pins() : 0;
    aco_ = CompareNow(avr->cycle, pins_);
    avr->data[kAcsr] = aco_ ? kAco : 0;
}

Adc::~Adc()
{
    avr_cycle_timer_cancel(avr_, &Adc::OnEnd, this);
    avr_cycle_timer_cancel(avr_, &Adc::OnSample, this);
    for (Source& s : sources_)
        if (s.vector) avr_irq_unregister_notify(s.vector->irq + AVR_INT_IRQ_PENDING, &Adc::OnFlag, &s);
    if (prrIrq_) avr_irq_unregister_notify(prrIrq_, &Adc::OnPrr, this);
    avr_free_irq(done_.irq, AVR_INT_IRQ_COUNT);
    avr_free_irq(compare_.irq, AVR_INT_IRQ_COUNT);
}

double Adc::Vcc() const { return avr_->vcc / 1000.0; }

std::uint32_t Adc::Divisor() const
{
    const int adps = avr_->data[kAdcsra] & 7;
    return adps == 0 ? 2u : 1u << adps;
}

int Adc::Adts() const { return avr_->data[kAdcsrb] & 7; }

double Adc::Reference(std::uint8_t admux) const
{
    if (variant_ == AdcVariant::Tiny13) return (admux & 0x40) ? kBandgap : Vcc();
    const int refs = ((admux >> 6) & 1) | ((admux >> 7) & 1) << 1 | ((admux >> 4) & 1) << 2;
    switch (refs) {
    case 0:
    case 4: return Vcc();
    case 1:
    case 5: return (in_.pins() & 1) ? Vcc() : 0;   // AREF on PB0
    case 6:
    case 7: return kInternal256;
    default: return kBandgap;   // 010, and the reserved 011
    }
}

int Adc::Convert(std::uint8_t admux, std::uint8_t adcsrb, std::uint64_t cycle) const
{
    const double vref = Reference(admux);
    const auto single = [&](double v) {
        if (vref <= 0) return v > 0 ? 1023 : 0;
        return Clamp(std::lround(v / vref * 1023), 0, 1023);
    };
    const auto pin = [&](int channel) { return in_.volts ? in_.volts(channel, cycle) : 0.0; };
    if (variant_ == AdcVariant::Tiny13) return single(pin(admux & 3));
    const int mux = admux & 0x0F;
    if (mux < 4) return single(pin(mux));
    switch (mux) {
    case 12: return single(kBandgap);
    case 13:
    case 14: return 0;   // GND, and the unused 1110
    case 15: return single(kSensorVolts);
    default: break;
    }
    // 0100..1011: ADC2-ADC2, ADC2-ADC3, ADC0-ADC0, ADC0-ADC1, each at gain 1 and 20.
    static constexpr int kPairs[4][2] = {{2, 2}, {2, 3}, {0, 0}, {0, 1}};
    const int* pair = kPairs[(mux - 4) / 2];
    const double gain = (mux & 1) ? 20 : 1;
    double d = (pin(pair[0]) - pin(pair[1])) * gain;
    if (adcsrb & kIpr) d = -d;
    if (adcsrb & kBin) {
        // Bipolar: (VPOS - VNEG) * 512 / VREF in two's complement over 10 bits.
        const int code = vref > 0 ? Clamp(std::lround(d * 512 / vref), -512, 511) : (d > 0 ? 511 : d < 0 ? -512 : 0);
        return code & 0x3FF;
    }
    // Unipolar: (VPOS - VNEG) * 1024 / VREF, 0 when the negative input is higher.
    return vref > 0 ? Clamp(std::lround(d * 1024 / vref), 0, 1023) : (d > 0 ? 1023 : 0);
}

void Adc::Begin(std::uint64_t start, int clocks, int holdHalves)
{
    const std::uint32_t d = Divisor();
    busy_ = true;
    first_ = false;
    admux_ = avr_->data[kAdmux];
    adcsrb_ = avr_->data[kAdcsrb];
    holdAt_ = start + static_cast<std::uint64_t>(holdHalves) * d / 2;
    endAt_ = start + static_cast<std::uint64_t>(clocks) * d;
    avr_->data[kAdcsra] |= kAdsc;
    avr_cycle_timer_register(avr_, endAt_ > avr_->cycle ? endAt_ - avr_->cycle : 1, &Adc::OnEnd, this);
}

void Adc::Trigger(std::uint64_t cycle)
{
    const std::uint8_t adcsra = avr_->data[kAdcsra];
    if (!(adcsra & kAden) || !(adcsra & kAdate) || busy_ || frozen_) return;
    // The prescaler is reset: the conversion starts half an ADC clock
    // later, its input held two clocks after the trigger.
    const std::uint32_t d = Divisor();
    origin_ = cycle + d / 2;
    Begin(origin_, first_ ? 25 : 13, first_ ? 27 : 3);
}

void Adc::Abort()
{
    busy_ = false;
    avr_cycle_timer_cancel(avr_, &Adc::OnEnd, this);
    avr_->data[kAdcsra] &= static_cast<std::uint8_t>(~kAdsc);
}

void Adc::Finish(std::uint64_t cycle)
{
    busy_ = false;
    // ADCL read and ADCH not yet: the data register keeps the old result.
    if (!locked_) result_ = static_cast<std::uint16_t>(Convert(admux_, adcsrb_, holdAt_));
    avr_->data[kAdcsra] &= static_cast<std::uint8_t>(~kAdsc);
    avr_raise_interrupt(avr_, &done_);
    const std::uint8_t adcsra = avr_->data[kAdcsra];
    // Free running: the next conversion at once, ADSC staying set.
    if ((adcsra & kAden) && (adcsra & kAdate) && Adts() == 0) Begin(cycle, 13, 3);
}

avr_cycle_count_t Adc::OnEnd(avr_t*, avr_cycle_count_t when, void* param)
{
    auto* self = static_cast<Adc*>(param);
    if (self->busy_ && !self->frozen_) self->Finish(when);
    return 0;
}

void Adc::WriteAdcsra(std::uint8_t v)
{
    const std::uint8_t old = avr_->data[kAdcsra];
    const std::uint64_t now = avr_->cycle;
    if (v & kAdif) avr_clear_interrupt(avr_, &done_);   // a one clears ADIF
    // ADIF and ADSC are the ADC's; writing ADSC 0 does nothing.
    const std::uint8_t mine = avr_->data[kAdcsra] & (kAdif | kAdsc);
    avr_->data[kAdcsra] = static_cast<std::uint8_t>((v & ~(kAdif | kAdsc)) | mine);
    if (!(old & kAden) && (v & kAden)) {
        origin_ = now;   // the prescaler starts counting
        first_ = true;
    }
    if ((old & kAden) && !(v & kAden)) Abort();
    if ((v & kAden) && (v & kAdsc) && !busy_) {
        // At the next rising edge of the ADC clock.
        const std::uint32_t d = Divisor();
        const std::uint64_t start = origin_ + ((now - origin_) / d + 1) * d;
        Begin(start, first_ ? 25 : 13, first_ ? 27 : 3);
    }
    // ADIE set while ADIF is: the interrupt follows.
    if (avr_regbit_get(avr_, done_.raised) && avr_regbit_get(avr_, done_.enable) && !done_.pending) {
        avr_regbit_clear(avr_, done_.raised);
        avr_raise_interrupt(avr_, &done_);
    }
}

bool Adc::Signal() const
{
    const int adts = Adts();
    if (adts == 1) return (avr_->data[kAcsr] & kAci) != 0;
    if (adts < 2 || adts > 6) return false;
    const avr_int_vector_t* v = sources_[adts - 2].vector;
    return v && avr_regbit_get(avr_, v->raised);
}

void Adc::WriteAdcsrb(std::uint8_t v)
{
    const bool before = Signal();
    const int adts = Adts();
    const std::uint8_t mask = variant_ == AdcVariant::TinyX5 ? (kBin | kAcme | kIpr | 7) : (kAcme | 7);
    avr_->data[kAdcsrb] = static_cast<std::uint8_t>(v & mask);
    // From a source whose flag is clear to one whose flag is set: a rising
    // edge (not into free running).
    if (Adts() != adts && Adts() != 0 && !before && Signal()) Trigger(avr_->cycle);
}

void Adc::OnFlag(avr_irq_t* irq, uint32_t value, void* param)
{
    auto* s = static_cast<Source*>(param);
    // The flag's rising edge: the pending line goes from 0 to 1.
    if (value && !irq->value && s->adts == s->adc->Adts()) s->adc->Trigger(s->adc->avr_->cycle);
}

void Adc::Freeze(bool on)
{
    if (on == frozen_) return;
    const std::uint64_t now = avr_->cycle;
    frozen_ = on;
    if (on) {
        frozenAt_ = now;
        avr_cycle_timer_cancel(avr_, &Adc::OnEnd, this);
        return;
    }
    // On again: the ADC goes on where it stood.
    const std::uint64_t stood = now - frozenAt_;
    origin_ += stood;
    if (busy_) {
        holdAt_ += stood;
        endAt_ += stood;
        avr_cycle_timer_register(avr_, endAt_ > now ? endAt_ - now : 1, &Adc::OnEnd, this);
    }
}

void Adc::OnPrr(avr_irq_t*, uint32_t, void* param)
{
    auto* self = static_cast<Adc*>(param);
    self->Freeze((self->avr_->data[kPrr] & kPradc) != 0);
    self->UpdateSampling();
    self->Compare(self->avr_->cycle);
}

bool Adc::CompareNow(std::uint64_t cycle) const
{
    return CompareNow(cycle, in_.pins ? in_.pins() : 0);
}

bool Adc::CompareNow(std::uint64_t cycle, std::uint8_t pins) const
{
    const std::uint8_t acsr = avr_->data[kAcsr];
    if (acsr & kAcd) return false;
    const double vcc = Vcc();
    const double positive = (acsr & kAcbg) ? kBandgap : (pins & 1) ? vcc : 0;
    double negative = (pins & 2) ? vcc : 0;
    const bool mux = (avr_->data[kAdcsrb] & kAcme) && !(avr_->data[kAdcsra] & kAden) && !frozen_;
    if (mux) negative = in_.volts ? in_.volts(avr_->data[kAdmux] & 3, cycle) : 0;
    return positive > negative;
}

void Adc::Compare(std::uint64_t cycle)
{
    pins_ = in_.pins ? in_.pins() : 0;
    Compared(cycle, CompareNow(cycle, pins_));
}

void Adc::Compared(std::uint64_t cycle, bool out)
{
    if (out == aco_) return;
    aco_ = out;
    std::uint8_t& acsr = avr_->data[kAcsr];
    acsr = static_cast<std::uint8_t>((acsr & ~kAco) | (out ? kAco : 0));
    if (avr_->cycle == 0) return;   // settling before the first instruction
    const int acis = acsr & 3;
    if (!(acis == 0 || (acis == 2 && !out) || (acis == 3 && out))) return;
    const bool was = (acsr & kAci) != 0;
    if (was && !(acsr & kAcie)) return;   // set already, no interrupt: nothing changes
    avr_raise_interrupt(avr_, &compare_);
    if (!was && Adts() == 1) Trigger(cycle);
}

bool Adc::Unobserved() const
{
    // ACI set already and no interrupt: an edge changes nothing until ACSR
    // is read or written (which look again).
    const std::uint8_t acsr = avr_->data[kAcsr];
    return (acsr & kAci) && !(acsr & kAcie);
}

void Adc::PinsChanged()
{
    if (Unobserved()) return;
    // Only AIN0 (PB0) and AIN1 (PB1) matter, and only where they are used.
    const std::uint8_t acsr = avr_->data[kAcsr];
    const std::uint8_t pins = in_.pins ? in_.pins() : 0;
    const std::uint8_t used = static_cast<std::uint8_t>(((acsr & kAcbg) ? 0 : 1) | 2);
    const bool changed = (pins ^ pins_) & used;
    pins_ = pins;
    if (changed && !(acsr & kAcd)) Compared(avr_->cycle, CompareNow(avr_->cycle, pins));
}

bool Adc::SamplingNeeded() const
{
    return !(avr_->data[kAcsr] & kAcd) && (avr_->data[kAdcsrb] & kAcme) && !(avr_->data[kAdcsra] & kAden) &&
           !frozen_;
}

void Adc::UpdateSampling()
{
    const bool need = SamplingNeeded();
    if (need == sampling_) return;
    sampling_ = need;
    if (need)
        avr_cycle_timer_register(avr_, 1, &Adc::OnSample, this);
    else
        avr_cycle_timer_cancel(avr_, &Adc::OnSample, this);
}

avr_cycle_count_t Adc::OnSample(avr_t* avr, avr_cycle_count_t when, void* param)
{
    auto* self = static_cast<Adc*>(param);
    if (!self->Unobserved()) self->Compare(when);
    if (!self->SamplingNeeded()) {
        self->sampling_ = false;
        return 0;
    }
    const auto step = static_cast<avr_cycle_count_t>(std::llround(avr->frequency * kCompareStepNs * 1e-9));
    return when + std::max<avr_cycle_count_t>(step, 1);
}

void Adc::WriteAcsr(std::uint8_t v)
{
    if (v & kAci) avr_clear_interrupt(avr_, &compare_);   // a one clears ACI
    std::uint8_t& acsr = avr_->data[kAcsr];
    acsr = static_cast<std::uint8_t>((v & (kAcd | kAcbg | kAcie | 3)) | (acsr & (kAco | kAci)));
    // ACIE set while ACI is: the interrupt follows.
    if ((acsr & kAci) && (acsr & kAcie) && !compare_.pending) {
        acsr &= static_cast<std::uint8_t>(~kAci);
        avr_raise_interrupt(avr_, &compare_);
    }
}

void Adc::WriteReg(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param)
{
    auto* self = static_cast<Adc*>(param);
    self->Compare(avr->cycle);   // the output as it is before the write
    if (addr == kAcsr) {
        self->WriteAcsr(v);
    } else if (self->frozen_ || addr == kAdcl || addr == kAdch) {
        return;   // shut down by PRADC; ADCL and ADCH are read-only
    } else if (addr == kAdcsra) {
        self->WriteAdcsra(v);
    } else if (addr == kAdcsrb) {
        self->WriteAdcsrb(v);
    } else if (addr == kAdmux) {
        avr->data[addr] = self->variant_ == AdcVariant::TinyX5 ? v : static_cast<std::uint8_t>(v & 0x63);
    }
    // ACD, ACBG, ACME, ADEN and MUX choose the comparator's inputs.
    self->UpdateSampling();
    self->Compare(avr->cycle);
}

uint8_t Adc::ReadReg(avr_t* avr, avr_io_addr_t addr, void* param)
{
    auto* self = static_cast<Adc*>(param);
    if (addr == kAcsr) {
        self->Compare(avr->cycle);
        return avr->data[addr];
    }
    const bool left = avr->data[kAdmux] & kAdlar;
    const std::uint16_t r = self->result_;
    if (addr == kAdcl) {
        if (!self->frozen_) self->locked_ = true;   // until ADCH is read
        return static_cast<std::uint8_t>(left ? (r & 3) << 6 : r & 0xFF);
    }
    if (!self->frozen_) self->locked_ = false;
    return static_cast<std::uint8_t>(left ? r >> 2 : r >> 8);
}
