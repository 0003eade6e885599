// INT0 on PB1, driven by the program itself (PB1 an output):
//  EEPROM 0: low level (ISC0 00): interrupts while PB1 is low; the handler
//    ends the low level at its tenth call (10)
//  EEPROM 1: a falling edge while INT0 is off sets INTF0; enabling INT0
//    then gives one interrupt (1)
//  EEPROM 2: any change (ISC0 01), PB1 changed four times (4)
#include "report.h"

#include <avr/interrupt.h>
#include <util/delay.h>

static volatile uint8_t count;

ISR(INT0_vect)
{
    if (++count == 10 && !(MCUCR & 3)) PORTB |= 1 << PB1;
}

int main(void)
{
    DDRB = 1 << PB1;
    MCUCR = 0;                  // low level
    GIMSK = 1 << INT0;
    sei();
    _delay_ms(5);
    cli();
    Report(0, count);

    GIMSK = 0;
    MCUCR = 1 << ISC01;         // falling edge
    GIFR = 1 << INTF0;
    PORTB &= (uint8_t) ~(1 << PB1);
    count = 0;
    GIMSK = 1 << INT0;
    sei();
    _delay_ms(5);
    cli();
    Report(1, count);

    MCUCR = 1 << ISC00;         // any change
    GIFR = 1 << INTF0;
    count = 0;
    sei();
    for (uint8_t i = 0; i < 4; ++i) {
        PINB = 1 << PB1;
        _delay_ms(1);
    }
    cli();
    Report(2, count);
    for (;;) {}
}
