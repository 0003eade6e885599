// The ADC's auto-trigger (ADATE, ADTS in ADCSRB) from each source, at
// CK/128 (a conversion 13 ADC clocks = 1664 cycles, 13.5 after a trigger).
// A conversion per rising edge of the source's flag; a trigger during a
// conversion is ignored, and a flag left set triggers once. The sources'
// handlers clear their flags. PB0 toggles:
//  - before and after the first conversion (ADEN and ADSC together):
//    26 ADC clocks apart (the next edge, then 25 clocks);
//  - at each free-running conversion's end (ADC_vect): 1664 cycles apart.
// EEPROM: conversions for
//  0: free running, started by ADSC and ended by clearing ADATE (>= 8)
//  1: timer0 compare A, 10 matches, its flag cleared by its handler (10)
//  2: timer0 compare A, 10 matches, its flag left set (1)
//  3: timer0 overflow, 5 (5)
//  4: timer0 compare B, 10 (10)
//  5: timer0 compare A every 1000 cycles, 20 matches (10: every second
//     trigger comes during a conversion)
//  6: INT0, 5 rising edges of its pin (PB1; INT0_PIN) (5)
//  7: pin change, 5 changes of PB1 (5)
//  8: the analog comparator, 6 toggles (PB1 against the bandgap) (6)
#include "report.h"

#include <avr/interrupt.h>

#ifndef INT0_PIN
#define INT0_PIN PB1
#endif

static volatile uint8_t conversions, events, stopAfter, toggle;

ISR(ADC_vect)
{
    ++conversions;
    if (toggle) TogglePb0();
}
static void Event(void)
{
    if (++events == stopAfter) TCCR0B = 0;
}
ISR(TIM0_COMPA_vect) { Event(); }
ISR(TIM0_OVF_vect) { Event(); }
ISR(TIM0_COMPB_vect) { Event(); }
ISR(INT0_vect) { Event(); }
ISR(PCINT0_vect) { Event(); }
ISR(ANA_COMP_vect) { Event(); }

// Auto-trigger from source; the ADC stays on (no first conversion).
static void Arm(uint8_t source)
{
    ADCSRA = _BV(ADEN) | _BV(ADIE) | _BV(ADIF) | 7;
    ADCSRB = source;
    conversions = 0;
    events = 0;
    ADCSRA |= _BV(ADATE);
}

static uint8_t Done(void)
{
    Wait4(1000);
    ADCSRA &= (uint8_t)~_BV(ADATE);
    while (ADCSRA & _BV(ADSC)) {}   // the last conversion ends
    TCCR0B = 0;
    TIFR0 = 0x0E;
    return conversions;
}

// Timer0 from TCNT0 0 at prescaler cs until stopAfter events.
static void Run(uint8_t cs, uint8_t n)
{
    stopAfter = n;
    TCNT0 = 0;
    TCCR0B = cs;
    while (TCCR0B) {}
}

// Changes of PBpin, 4000 cycles apart.
static void Toggles(uint8_t pin, uint8_t n)
{
    for (uint8_t i = 0; i < n; ++i) {
        PINB = _BV(pin);
        Wait4(1000);
    }
}

int main(void)
{
    DDRB = _BV(PB0) | _BV(PB1) | _BV(INT0_PIN);
    sei();

    // The first conversion: from the write of ADEN and ADSC to ADIF.
    TogglePb0();
    ADCSRA = _BV(ADEN) | _BV(ADSC) | 7;
    while (!(ADCSRA & _BV(ADIF))) {}
    TogglePb0();

    toggle = 1;
    conversions = 0;
    ADCSRA = _BV(ADEN) | _BV(ADATE) | _BV(ADIE) | _BV(ADIF) | _BV(ADSC) | 7;   // ADTS 0
    while (conversions < 9) {}
    toggle = 0;
    Report(0, Done());

    TCCR0A = _BV(WGM01);   // CTC
    OCR0A = 62;            // every 63 * 64 = 4032 cycles
    OCR0B = 30;
    TIMSK0 = _BV(OCIE0A);
    Arm(3);
    Run(3, 10);
    Report(1, Done());

    TIMSK0 = 0;
    Arm(3);
    TCNT0 = 0;
    TCCR0B = 3;
    Wait4(10 * 1008);
    Report(2, Done());

    TCCR0A = 0;   // normal: an overflow every 256 * 64 cycles
    TIMSK0 = _BV(TOIE0);
    Arm(4);
    Run(3, 5);
    Report(3, Done());

    TCCR0A = _BV(WGM01);
    TIMSK0 = _BV(OCIE0B);
    Arm(5);
    Run(3, 10);
    Report(4, Done());

    OCR0A = 124;   // every 125 * 8 = 1000 cycles
    TIMSK0 = _BV(OCIE0A);
    Arm(3);
    Run(2, 20);
    Report(5, Done());
    TIMSK0 = 0;

    MCUCR = _BV(ISC01) | _BV(ISC00);   // INT0 on its pin's rising edge
    GIFR = _BV(INTF0);
    GIMSK = _BV(INT0);
    Arm(2);
    Toggles(INT0_PIN, 10);
    Report(6, Done());
    GIMSK = 0;

    PCMSK = _BV(PCINT1);
    GIFR = _BV(PCIF);
    GIMSK = _BV(PCIE);
    Arm(6);
    Toggles(PB1, 5);
    Report(7, Done());
    GIMSK = 0;

    ACSR = _BV(ACBG);              // AIN0: 1.1 V against PB1, any toggle
    ACSR = _BV(ACBG) | _BV(ACI);
    ACSR = _BV(ACBG) | _BV(ACIE);
    Arm(1);
    Toggles(PB1, 6);
    Report(8, Done());
    for (;;) {}
}
