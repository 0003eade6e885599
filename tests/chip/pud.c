// PUD in MCUCR switches every pull-up off. On the board PB1 is held by
// nothing but its pull-up: its other end goes through 1k to the PC's CTS
// and RXD inputs, which pull it low. The board applies its levels to the
// other pins whatever their pull-ups (PB3: its switch, low here).
//  EEPROM 0: PB1 an input with its pull-up: 1
//  EEPROM 1: PUD set: 0
//  EEPROM 2: PORTB1 toggled four times under PUD, then PUD cleared: 1
//  EEPROM 3: pin-change interrupts of PB1 meanwhile: 2 (PUD on, PUD off)
//  EEPROM 4: PB1 driven high, then an input without its pull-up: 0
//  EEPROM 5: PB3 with its pull-up, PUD clear: 0 (the switch)
#include "report.h"

#include <avr/interrupt.h>

static volatile uint8_t changes;

ISR(PCINT0_vect) { ++changes; }

static uint8_t Pin(uint8_t bit)
{
    __asm__ volatile("nop");   // the input synchronizer
    return (PINB >> bit) & 1;
}

int main(void)
{
    DDRB = 0;
    PORTB = _BV(PB1);
    Report(0, Pin(PB1));
    PCMSK = _BV(PCINT1);
    GIFR = _BV(PCIF);
    GIMSK = _BV(PCIE);
    sei();
    MCUCR |= _BV(PUD);
    Report(1, Pin(PB1));
    for (uint8_t i = 0; i < 4; ++i) {
        PORTB ^= _BV(PB1);
        Wait4(100);
    }
    MCUCR &= (uint8_t)~_BV(PUD);
    Report(2, Pin(PB1));
    Wait4(100);
    cli();
    Report(3, changes);
    PORTB = _BV(PB1);
    DDRB = _BV(PB1);
    Wait4(100);
    PORTB = 0;
    DDRB = 0;
    Report(4, Pin(PB1));
    PORTB = _BV(PB3);
    Report(5, Pin(PB3));
    for (;;) {}
}
