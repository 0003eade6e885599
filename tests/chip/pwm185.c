// Timer1's PWM at its fastest, for bench/board: clocked from the PLL
// (PCK, 64 MHz) undivided, OCR1C 255: 250 kHz on OC1B (PB4) at half duty
// while the CPU loops.
#include <avr/io.h>

int main(void)
{
    PLLCSR = 1 << PLLE;
    while (!(PLLCSR & (1 << PLOCK))) {}
    PLLCSR = (1 << PLLE) | (1 << PCKE);
    DDRB = 1 << PB4;
    OCR1C = 255;
    OCR1B = 127;
    GTCCR = (1 << PWM1B) | (1 << COM1B1);
    TCCR1 = 1;
    for (;;) {}
}
