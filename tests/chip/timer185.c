// Timer1 of the ATtiny25/45/85, one phase after the other; PB2 changes at
// the start of each phase, the test times the other pins' changes inside
// (run at the fresh chip's 1 MHz, so that CK/1 changes slowly enough for
// the trace):
//  1..15 CTC, OCR1A 0, COM1A toggle, CS1 1..15 (CK/1 .. CK/16384), OCR1C
//    127 >> (CS1 - 1) up to CK/128, then 0: OC1A (PB1) changes every
//    (OCR1C + 1) x 2^(CS1-1) cycles: 128, from CK/256 on 2^(CS1-1)
//  16 PWM1A, OCR1C 99, OCR1A 29, CK/8, COM1A 01: OC1A high 30 x 8 cycles
//    of every 100 x 8, /OC1A (PB0) its complement
//  17 the same with COM1A 11: OC1A high 70 x 8 cycles, PB0 not driven
//  18 PWM1B, OCR1C 199, OCR1B 59, CK/4, COM1B 01: OC1B (PB4) high 60 x 4
//    cycles of every 200 x 4, /OC1B (PB3) its complement
//  19 PWM1A, COM1A 10, OCR1A 0: OC1A low all period; 20 OCR1A = OCR1C: high
//  21 normal, CK/64, TOIE1: the overflow interrupt toggles PB4 every 256
//    x 64 cycles
//  22 CTC, OCR1C 99, OCR1A 10, OCR1B 50, CK/8, all three interrupts: the
//    compare A interrupt toggles PB0, compare B PB3, both every 800
//    cycles, B 40 x 8 after A; no overflow (TCNT1 never reaches 0xFF)
//  23 the same in PWM (PWM1A, COM1A 00): the overflow too, every 800
//  24 CTC, OCR1C 99, CK/8, COM1A toggle; PRTIM1 set between two more
//    changes of PB2 (writes to TCNT1 and OCR1C meanwhile): OC1A stands
//    meanwhile, then goes on every 800 cycles
//  25 dead times, DTPS1 /2: phase 16 with DT1A 0x53 (OC1A rises 5 x 2
//    cycles late, /OC1A 3 x 2), and PWM1B with COM1B 01, OCR1B 1, DT1B
//    0xF2: OC1B's pulse of 16 cycles is shorter than its 30 cycles of dead
//    time (none), /OC1B rises 2 x 2 cycles late
// EEPROM: 0..3 PINB & 0x12 after FOC1A with COM1A 11, 10, 01, then FOC1B
// with COM1B 11 (02 00 02 12); 4 TIFR's timer1 flags after them (00); 5
// TIFR after both timers ran (7E), 6 after writing TOV1 (7A), 7 OCF1A (3A),
// 8 TOV0 (38); 9 TCNT1 and 10 OCR1C read with PRTIM1 set (00 00); 11
// OCR1C after the write with PRTIM1 set (63).
#include "report.h"

#include <avr/interrupt.h>

ISR(TIM1_COMPA_vect) { PINB = 1 << PB0; }
ISR(TIM1_COMPB_vect) { PINB = 1 << PB3; }
ISR(TIM1_OVF_vect) { PINB = 1 << PB4; }

static void Phase(uint8_t tccr1, uint8_t gtccr, uint8_t ocra, uint8_t ocrb, uint8_t ocrc)
{
    TCCR1 = 0;
    GTCCR = 0;
    TCNT1 = 0;
    PORTB &= (uint8_t) ~((1 << PB0) | (1 << PB1) | (1 << PB3) | (1 << PB4));
    PINB = 1 << PB2;
    OCR1A = ocra;
    OCR1B = ocrb;
    OCR1C = ocrc;
    GTCCR = gtccr | (1 << PSR1);
    TCCR1 = tccr1;
}

static void Wait(uint8_t quarters)   // quarters x 16384 cycles
{
    while (quarters--) Wait4(4096);
}

int main(void)
{
    DDRB = (1 << PB0) | (1 << PB1) | (1 << PB2) | (1 << PB3) | (1 << PB4);
    TCCR1 = (1 << COM1A1) | (1 << COM1A0);
    GTCCR = 1 << FOC1A;
    Report(0, PINB & 0x12);
    TCCR1 = 1 << COM1A1;
    GTCCR = 1 << FOC1A;
    Report(1, PINB & 0x12);
    TCCR1 = 1 << COM1A0;
    GTCCR = 1 << FOC1A;
    Report(2, PINB & 0x12);
    GTCCR = (1 << COM1B1) | (1 << COM1B0) | (1 << FOC1B);
    Report(3, PINB & 0x12);
    Report(4, TIFR & 0x64);

    for (uint8_t cs = 1; cs <= 15; ++cs) {
        Phase((1 << CTC1) | (1 << COM1A0) | cs, 0, 0, 0, cs <= 8 ? 127 >> (cs - 1) : 0);
        for (uint8_t i = 0; i < (cs <= 8 ? 1 : 1u << (cs - 8)); ++i) Wait4(256);   // 8 changes
    }
    Phase((1 << PWM1A) | (1 << COM1A0) | 4, 0, 29, 0, 99);
    Wait4(2000);
    Phase((1 << PWM1A) | (1 << COM1A1) | (1 << COM1A0) | 4, 0, 29, 0, 99);
    Wait4(2000);
    Phase(3, (1 << PWM1B) | (1 << COM1B0), 0, 59, 199);
    Wait4(2000);
    Phase((1 << PWM1A) | (1 << COM1A1) | 4, 0, 0, 0, 99);
    Wait4(2000);
    Phase((1 << PWM1A) | (1 << COM1A1) | 4, 0, 99, 0, 99);
    Wait4(2000);

    Phase(7, 0, 0, 0, 0xFF);
    TIMSK = 1 << TOIE1;
    sei();
    Wait(6);
    Phase((1 << CTC1) | 4, 0, 10, 50, 99);
    TIMSK = (1 << OCIE1A) | (1 << OCIE1B) | (1 << TOIE1);
    Wait4(3000);
    Phase((1 << PWM1A) | 4, 0, 10, 50, 99);
    Wait4(3000);
    cli();
    TIMSK = 0;
    TCCR1 = 0;

    // Both timers' flags set, then cleared one by one.
    OCR0A = 0;
    OCR0B = 0;
    TCCR0B = 1;
    TCCR1 = (1 << PWM1A) | 1;
    Wait4(200);
    TCCR0B = 0;
    TCCR1 = 0;
    Report(5, TIFR & 0x7E);
    TIFR = 1 << TOV1;
    Report(6, TIFR & 0x7E);
    TIFR = 1 << OCF1A;
    Report(7, TIFR & 0x7E);
    TIFR = 1 << TOV0;
    Report(8, TIFR & 0x7E);

    Phase((1 << CTC1) | (1 << COM1A0) | 4, 0, 5, 0, 99);
    Wait4(1000);
    PRR = 1 << PRTIM1;
    PINB = 1 << PB2;
    const uint8_t tcnt = TCNT1;
    const uint8_t ocrc = OCR1C;
    TCNT1 = 77;
    OCR1C = 10;
    Wait4(1000);
    PRR = 0;
    PINB = 1 << PB2;
    Wait4(2000);
    Report(9, tcnt);
    Report(10, ocrc);
    Report(11, OCR1C);
    TCCR1 = 0;
    DT1A = 0x53;
    DT1B = 0xF2;
    DTPS1 = 1;
    Phase((1 << PWM1A) | (1 << COM1A0) | 4, (1 << PWM1B) | (1 << COM1B0), 29, 1, 99);
    Wait4(2000);
    TCCR1 = 0;
    GTCCR = 0;
    PINB = 1 << PB2;
    for (;;) {}
}
