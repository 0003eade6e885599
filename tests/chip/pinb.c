// Writing PINB: a one toggles that pin's PORTB bit. SBI on PINB (the usual
// `PINB |= _BV(PB0)`) writes a one to its own bit only, CBI writes nothing;
// OUT toggles every bit written as one. Reports PORTB after each.
#include "report.h"

int main(void)
{
    DDRB = _BV(PB0) | _BV(PB3) | _BV(PB4);
    PORTB = _BV(PB3) | _BV(PB4);
    __asm__ volatile("nop");      // the pins follow PORTB after one cycle
    PINB |= _BV(PB0);             // SBI 0x16, 0: PB0 only
    Report(0, PORTB);             // 0x19
    PINB &= (uint8_t)~_BV(PB3);   // CBI 0x16, 3: nothing
    Report(1, PORTB);             // 0x19
    PINB = _BV(PB3) | _BV(PB4);   // OUT: PB3 and PB4
    Report(2, PORTB);             // 0x01
    for (;;) {}
}
