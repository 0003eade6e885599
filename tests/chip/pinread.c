// Reading PINB: a level written to PORTB passes the input synchronizer
// first, so IN right after OUT reads the old level and one cycle later
// the new; a pin whose digital input buffer DIDR0 turns off reads 0.
#include "report.h"

int main(void)
{
    DDRB = _BV(PB0);
    uint8_t before, after;
    __asm__ volatile("out %[port], %[one]\n\t"
                     "in %[b], %[pin]\n\t"
                     "nop\n\t"
                     "in %[a], %[pin]"
                     : [b] "=&r"(before), [a] "=&r"(after)
                     : [port] "I"(_SFR_IO_ADDR(PORTB)), [pin] "I"(_SFR_IO_ADDR(PINB)), [one] "r"((uint8_t)1));
    Report(0, before & 1);   // 0: the old level
    Report(1, after & 1);    // 1
    DIDR0 = _BV(AIN0D);      // PB0's input buffer off
    __asm__ volatile("nop");
    Report(2, PINB & 1);     // 0, although PB0 drives high
    DIDR0 = 0;
    __asm__ volatile("nop");
    Report(3, PINB & 1);     // 1
    for (;;) {}
}
