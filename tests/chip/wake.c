// The time from a wake-up by a pin change to the handler's first
// instruction, shown on the trace: the board raises PB3 while the chip is
// in power-down, and lowers it again while it is in idle; the handler's
// first instruction (SBI, 2 cycles) sets PB0, the program clears it in
// between. From PB3's change to PB0's: the oscillator's start-up from
// power-down (6 CK), the response 4 + 4 from sleep, the vector's RJMP 2,
// the SBI 2: 18 cycles from power-down, 12 from idle.
#include "report.h"

#include <avr/interrupt.h>

ISR(PCINT0_vect, ISR_NAKED) { __asm__ volatile("sbi %0, 0\n reti" ::"I"(_SFR_IO_ADDR(PORTB))); }

int main(void)
{
    DDRB = 1 << PB0;
    PCMSK = 1 << PCINT3;
    GIMSK = 1 << PCIE;
    MCUCR = (1 << SE) | (1 << SM1);   // power-down
    sei();
    __asm__ volatile("sleep");
    PORTB = 0;
    MCUCR = 1 << SE;                  // idle
    __asm__ volatile("sleep");
    for (;;) {}
}
