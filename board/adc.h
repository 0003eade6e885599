// The ADC and the analog comparator of the ATtiny13 and the ATtiny25/45/85,
// in place of simavr's modules (whose ADC starts only by ADSC or free
// running, computes its result when it is read and times a conversion from
// the clock's rate, and whose comparator keeps its first output).
//
// ADC: the prescaler runs from ADEN (2 .. 128 CPU cycles an ADC clock); a
// conversion started by ADSC begins at the next ADC clock edge and takes 13
// ADC clocks (the first after ADEN 25), its input held 1.5 (13.5) clocks
// after its start. Auto-trigger (ADATE, ADTS in ADCSRB): free running
// starts the next conversion as one ends; the other sources start one at
// the rising edge of their flag (ACI, INTF0 or INT0's level request,
// timer0's OCF0A, TOV0, OCF0B, PCIF), resetting the prescaler: held two
// ADC clocks after the trigger, done 13.5 clocks after it. A trigger while a
// conversion runs is ignored; one flag left set triggers once. The result
// is written with ADIF at the end unless ADCL has been read and ADCH not
// yet (then it is lost, ADIF set all the same); ADLAR shifts it as it is
// read. ADC0..ADC3 single-ended against VCC or 1.1 V (ATtiny13), and on the
// ATtiny25/45/85 also AREF (PB0's level), 2.56 V, the differential pairs
// (gain 1 or 20, unipolar or BIN bipolar, IPR swapping the inputs), the
// bandgap, GND and the temperature sensor; PRR's PRADC freezes the ADC
// where it stands (its registers keep their values and ignore writes)
// until it is cleared.
//
// Comparator: ACO is AIN0 (PB0, or the 1.1 V bandgap with ACBG) above
// AIN1 (PB1, or the ADC multiplexer's input with ACME while ADEN is off and
// PRADC clear); ACI and ANA_COMP on a toggle, falling or rising edge
// (ACIS), off with ACD (ACO reads 0). The pins count as 0 V or VCC and are
// looked at when they change; an input from the multiplexer is looked at
// at every ACSR read and, while it is selected, every kCompareStepNs. While
// ACI is set and ACIE clear no edge can be seen: the inputs are looked at
// only when ACSR is read or written.
#pragma once

#include "board/timer0.h"

extern "C" {
#include <sim_avr.h>
#include <sim_interrupts.h>
}

#include <cstdint>
#include <functional>

enum class AdcVariant {
    Tiny13,   // MUX1:0, REFS0; no BIN, IPR, PRR
    TinyX5,   // MUX3:0 with the differential pairs, REFS2:0, BIN, IPR, PRR
};

class Adc {
public:
    struct Inputs {
        // Volts at the pin of ADCn (0..3) at a cycle.
        std::function<double(int channel, std::uint64_t cycle)> volts;
        // The levels of PB4..PB0 (bit n: PBn), as the pins carry them.
        std::function<std::uint8_t()> pins;
    };
    // The comparator's input from the multiplexer is looked at this often.
    static constexpr double kCompareStepNs = 2000;
    // The temperature sensor at 25 °C: 300 LSB against 1.1 V.
    static constexpr double kSensorVolts = 300 * 1.1 / 1023;

    // Takes over the ADC's and the comparator's registers of avr; timer0
    // names the vectors of its trigger sources.
    Adc(avr_t* avr, AdcVariant variant, const Timer0Registers& timer0, Inputs inputs);
    ~Adc();   // before the core is terminated
    Adc(const Adc&) = delete;
    Adc& operator=(const Adc&) = delete;

    // A pin's level may have changed (PORTB, DDRB, timer0's outputs, a
    // level applied from outside): the comparator looks at AIN0 and AIN1.
    void PinsChanged();
    // The 10-bit result the ADC gives for ADMUX and ADCSRB's BIN and IPR,
    // its inputs as they are at cycle (two's complement in bipolar mode).
    int Convert(std::uint8_t admux, std::uint8_t adcsrb, std::uint64_t cycle) const;

private:
    struct Source {
        Adc* adc;
        int adts;
        avr_int_vector_t* vector;
    };
    static void WriteReg(avr_t* avr, avr_io_addr_t addr, uint8_t v, void* param);
    static uint8_t ReadReg(avr_t* avr, avr_io_addr_t addr, void* param);
    static avr_cycle_count_t OnEnd(avr_t* avr, avr_cycle_count_t when, void* param);
    static avr_cycle_count_t OnSample(avr_t* avr, avr_cycle_count_t when, void* param);
    static void OnFlag(avr_irq_t* irq, uint32_t value, void* param);
    static void OnPrr(avr_irq_t* irq, uint32_t value, void* param);

    void WriteAdcsra(std::uint8_t v);
    void WriteAdcsrb(std::uint8_t v);
    void WriteAcsr(std::uint8_t v);
    std::uint32_t Divisor() const;
    // A conversion beginning at cycle start, lasting clocks ADC clocks, its
    // input held hold ADC clocks (twice as many halves) after its start.
    void Begin(std::uint64_t start, int clocks, int holdHalves);
    void Trigger(std::uint64_t cycle);
    void Abort();
    void Finish(std::uint64_t cycle);
    void Freeze(bool on);
    int Adts() const;
    bool Signal() const;   // the selected trigger source's flag
    double Vcc() const;
    double Reference(std::uint8_t admux) const;
    // The comparator: its output now, and the edge it makes.
    bool CompareNow(std::uint64_t cycle) const;
    bool CompareNow(std::uint64_t cycle, std::uint8_t pins) const;
    void Compare(std::uint64_t cycle);
    void Compared(std::uint64_t cycle, bool out);
    bool Unobserved() const;
    bool SamplingNeeded() const;
    void UpdateSampling();

    avr_t* avr_;
    AdcVariant variant_;
    Inputs in_;
    avr_int_vector_t done_{}, compare_{};
    Source sources_[5]{};   // INT0, timer0 compare A, overflow, compare B, pin change
    avr_irq_t* prrIrq_ = nullptr;
    bool frozen_ = false;
    std::uint64_t frozenAt_ = 0;
    std::uint64_t origin_ = 0;      // the prescaler counts from here
    bool first_ = false;            // the next conversion is the first after ADEN
    bool busy_ = false;
    std::uint64_t holdAt_ = 0, endAt_ = 0;
    std::uint8_t admux_ = 0, adcsrb_ = 0;   // as the running conversion took them
    std::uint16_t result_ = 0;      // the data register, right-adjusted
    bool locked_ = false;           // ADCL read, ADCH not yet
    bool aco_ = false;
    std::uint8_t pins_ = 0;   // PB0..PB4 as the comparator last looked at them
    bool sampling_ = false;
};
