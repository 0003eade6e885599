// For the register view (tests/board/board_registers_test.cpp): sets the
// ATtiny85's own registers (timer1, USI, power reduction, the shared
// TIMSK) to known values, reports SPL and SPH in EEPROM bytes 0 and 1 and
// waits. No interrupt is enabled in SREG.
#include "report.h"

int main(void)
{
    DDRB = (1 << PB1) | (1 << PB4);
    OCR1C = 199;
    OCR1A = 50;
    TCCR1 = (1 << CTC1) | (1 << PWM1A) | (1 << COM1A1) | (1 << CS12) | (1 << CS11) | (1 << CS10);
    GTCCR = (1 << PWM1B) | (1 << COM1B1);
    USIDR = 0xA5;
    USICR = (1 << USIWM0) | (1 << USICS1);
    PRR = 1 << PRADC;
    TIMSK = (1 << OCIE1A) | (1 << TOIE0);
    Report(0, SPL);
    Report(1, SPH);
    for (;;) {}
}
