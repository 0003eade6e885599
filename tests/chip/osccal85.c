// For the ATtiny25/45/85: OSCCAL's eight bits and its two ranges. A pulse
// on PB0 of 80000 cycles (plus the OUT) at the factory byte, then at OSCCAL
// 0x00, 0x7F, 0x80 and 0xFF; what OSCCAL reads back is reported in EEPROM
// bytes 0 (at reset) and 1 to 4.
#include "report.h"

static void Pulse(void)
{
    const uint8_t bit = 1 << PB0;
    __asm__ volatile("out %0, %1" ::"I"(_SFR_IO_ADDR(PINB)), "r"(bit));
    __builtin_avr_delay_cycles(80000);
    __asm__ volatile("out %0, %1" ::"I"(_SFR_IO_ADDR(PINB)), "r"(bit));
    __builtin_avr_delay_cycles(8000);
}

int main(void)
{
    static const uint8_t values[] = {0x00, 0x7F, 0x80, 0xFF};
    DDRB = 1 << PB0;
    Report(0, OSCCAL);
    Pulse();
    for (uint8_t i = 0; i < sizeof values; ++i) {
        OSCCAL = values[i];
        Report(1 + i, OSCCAL);
        Pulse();
    }
    for (;;) {
    }
}
