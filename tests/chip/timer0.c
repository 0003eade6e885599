// Timer0's modes and outputs, one phase after the other; PB4 changes at
// the start of each phase, the test times the other pins' changes inside:
//  1 CTC, OCR0A 99, clock/8, COM0A toggle: PB0 changes every 800 cycles
//  2 normal, clock/8, COM0A toggle: PB0 changes every 2048 cycles
//  3 phase-correct PWM (WGM 1), clock/8: the overflow interrupt toggles
//    PB3 every 510 x 8 cycles; TCNT0 is sampled: EEPROM 0 = highest value
//    seen, 1 = samples lower than the one before (counting down)
//  4 phase-correct PWM to OCR0A (WGM 5), OCR0A 100, clock/8, COM0A toggle:
//    PB0 changes every 2 x 100 x 8 cycles
//  5 fast PWM to OCR0A (WGM 7), OCR0A 99, clock/8, COM0A toggle: PB0
//    changes every 800 cycles
//  6 CTC, OCR0A 99, OCR0B 50, clock/8, COM0B toggle: PB1 every 800 cycles
//  7 fast PWM (WGM 3), clock/64, OCR0B 0x40, COM0B non-inverting: PB1
//    high for 65 x 64 cycles of every 256 x 64
#include "report.h"

#include <avr/interrupt.h>
#include <util/delay.h>

ISR(TIM0_OVF_vect) { PINB = 1 << PB3; }

static void Phase(uint8_t a, uint8_t b, uint8_t ocra, uint8_t ocrb)
{
    TCCR0B = 0;
    TCCR0A = 0;
    TCNT0 = 0;
    PORTB &= (uint8_t) ~((1 << PB0) | (1 << PB1));
    PINB = 1 << PB4;
    OCR0A = ocra;
    OCR0B = ocrb;
    TCCR0A = a;
    TCCR0B = b;
}

int main(void)
{
    DDRB = (1 << PB0) | (1 << PB1) | (1 << PB3) | (1 << PB4);
    Phase((1 << COM0A0) | (1 << WGM01), 2, 99, 0);
    _delay_ms(20);
    Phase(1 << COM0A0, 2, 0x10, 0);
    _delay_ms(20);
    Phase(1 << WGM00, 2, 0, 0);
    TIMSK0 = 1 << TOIE0;
    sei();
    uint8_t top = 0, down = 0, last = 0;
    for (uint16_t i = 0; i < 2000; ++i) {
        const uint8_t t = TCNT0;
        if (t > top) top = t;
        if (t < last) ++down;
        last = t;
    }
    _delay_ms(10);
    cli();
    TIMSK0 = 0;
    Phase((1 << COM0A0) | (1 << WGM00), (1 << WGM02) | 2, 100, 0);
    _delay_ms(20);
    Phase((1 << COM0A0) | (1 << WGM01) | (1 << WGM00), (1 << WGM02) | 2, 99, 0);
    _delay_ms(20);
    Phase((1 << COM0B0) | (1 << WGM01), 2, 99, 50);
    _delay_ms(20);
    Phase((1 << COM0B1) | (1 << WGM01) | (1 << WGM00), 3, 0, 0x40);
    _delay_ms(20);
    TCCR0B = 0;
    TCCR0A = 0;
    PINB = 1 << PB4;
    Report(0, top);
    Report(1, down);
    for (;;) {}
}
