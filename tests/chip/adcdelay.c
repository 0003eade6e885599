// The time from an auto-trigger to the conversion's end: timer0 in CTC
// toggles OC0A (PB0) at each compare match A, whose flag triggers the ADC
// (ADTS 011); the ADC's handler toggles PB1. The data sheet: the
// prescaler is reset at the trigger, the result follows 13.5 ADC clocks
// later (the first conversion after ADEN: 12 clocks more). Compares 1-4
// at CK/16 (the first conversion after ADEN, then three), 5-8 at CK/128.
#include "report.h"

#include <avr/interrupt.h>

static volatile uint8_t matches;

ISR(ADC_vect) { PINB = _BV(PB1); }
ISR(TIM0_COMPA_vect) { ++matches; }   // clears OCF0A

int main(void)
{
    DDRB = _BV(PB0) | _BV(PB1);
    TCCR0A = _BV(COM0A0) | _BV(WGM01);   // CTC, OC0A toggles
    OCR0A = 249;                         // every 250 * 64 = 16000 cycles
    TIMSK0 = _BV(OCIE0A);
    ADCSRB = 3;                          // timer0 compare match A
    ADCSRA = _BV(ADEN) | _BV(ADATE) | _BV(ADIE) | _BV(ADPS2);
    sei();
    TCCR0B = _BV(CS01) | _BV(CS00);
    while (matches < 4) {}
    Wait4(500);
    ADCSRA = _BV(ADEN) | _BV(ADATE) | _BV(ADIE) | 7;
    while (matches < 8) {}
    Wait4(1000);
    TCCR0B = 0;
    Report(0, matches);
    for (;;) {}
}
