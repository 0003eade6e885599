// ADC noise reduction: entering the sleep mode with the ADC on starts a
// conversion, and its interrupt wakes the chip. Reports the wake-ups and
// the result's high byte (ADC2 on PB4).
#include "report.h"

#include <avr/interrupt.h>
#include <avr/sleep.h>

static volatile uint8_t done;

ISR(ADC_vect) { ++done; }

int main(void)
{
    ADMUX = _BV(MUX1);                             // ADC2 (PB4), Vcc as reference
    ADCSRA = _BV(ADEN) | _BV(ADIE) | _BV(ADPS2);   // on, interrupt, clock / 16
    set_sleep_mode(SLEEP_MODE_ADC);
    sei();
    for (uint8_t i = 0; i < 3; ++i) {
        sleep_enable();
        sleep_cpu();                               // starts a conversion; woken by its end
        sleep_disable();
    }
    Report(0, done);        // 3
    Report(1, ADCH);        // the high bits of the last result
    for (;;) {}
}
