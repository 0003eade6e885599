// Timer0 clocked from T0 (PB2): CS0 7 counts rising edges, 6 falling ones,
// also of the program's own output on the pin; then PB2 as an input
// counts the edges applied from outside (the board's TXD) for 60 ms.
#include "report.h"

static void Pulses(uint8_t n)
{
    while (n--) {
        PORTB |= _BV(PB2);
        __asm__ volatile("nop");
        PORTB &= (uint8_t)~_BV(PB2);
        __asm__ volatile("nop");
    }
}

int main(void)
{
    DDRB = _BV(PB2);
    TCCR0B = _BV(CS02) | _BV(CS01) | _BV(CS00);   // rising edges
    Pulses(5);
    Report(0, TCNT0);   // 5
    TCCR0B = _BV(CS02) | _BV(CS01);               // falling edges
    TCNT0 = 0;
    Pulses(3);
    Report(1, TCNT0);   // 3
    DDRB = 0;
    TCCR0B = _BV(CS02) | _BV(CS01) | _BV(CS00);
    TCNT0 = 0;
    for (uint8_t i = 0; i < 6; ++i) Wait4(24000);   // 60 ms at 9.6 MHz
    Report(2, TCNT0);   // the rising edges from outside
    for (;;) {}
}
