// Pin-change interrupts: one per change of an enabled pin. PB3 and PB4
// are outputs driven high while their switches stay low; the program
// changes PB3 five times. EEPROM 0: interrupts in the first 10 ms (none),
// 1: after the five changes.
#include "report.h"

#include <avr/interrupt.h>
#include <util/delay.h>

static volatile uint8_t count;

ISR(PCINT0_vect) { ++count; }

int main(void)
{
    DDRB = (1 << PB3) | (1 << PB4);
    PORTB = (1 << PB3) | (1 << PB4);
    PCMSK = (1 << PCINT3) | (1 << PCINT4);
    GIFR = 1 << PCIF;
    GIMSK = 1 << PCIE;
    sei();
    _delay_ms(10);
    const uint8_t quiet = count;
    for (uint8_t i = 0; i < 5; ++i) {
        PORTB ^= 1 << PB3;
        _delay_ms(1);
    }
    _delay_ms(10);
    cli();
    Report(0, quiet);
    Report(1, count);
    for (;;) {}
}
