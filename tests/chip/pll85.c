// The PLL of the ATtiny25/45/85 and timer1 clocked from it (PCKE), run at
// 8 MHz from the RC oscillator and at 16 MHz from the PLL (CKSEL 0001).
// PB2 changes before PLLE is written and once PLOCK reads 1; then timer1
// in CTC to OCR1C 99, PCK/64, COM1A toggle: OC1A (PB1) changes every 100
// x 64 PCK cycles (100 us at 64 MHz); PB2 changes, and the same with LSM
// (200 us at 32 MHz; LSM is not set with the PLL as the system clock);
// PB2 changes at the end.
// EEPROM: 0 PLLCSR at the start (00; 03 with the PLL as system clock); 1
// PLLCSR right after writing PLLE and PCKE at once (02: PCKE needs the PLL
// running before; 07); 2 after writing them again (07); 3 after adding LSM
// (87; 07).
#include "report.h"

int main(void)
{
    DDRB = (1 << PB1) | (1 << PB2);
    Report(0, PLLCSR);
    PINB = 1 << PB2;
    PLLCSR = (1 << PLLE) | (1 << PCKE);
    const uint8_t first = PLLCSR;
    while (!(PLLCSR & (1 << PLOCK))) {}
    PINB = 1 << PB2;
    Report(1, first);
    PLLCSR = (1 << PLLE) | (1 << PCKE);
    Report(2, PLLCSR);
    OCR1C = 99;
    OCR1A = 5;
    TCCR1 = (1 << CTC1) | (1 << COM1A0) | 7;
    Wait4(8000);
    TCCR1 = 0;
    PLLCSR = (1 << LSM) | (1 << PLLE) | (1 << PCKE);
    Report(3, PLLCSR);
    PINB = 1 << PB2;
    TCNT1 = 0;
    TCCR1 = (1 << CTC1) | (1 << COM1A0) | 7;
    Wait4(8000);
    TCCR1 = 0;
    PINB = 1 << PB2;
    for (;;) {}
}
