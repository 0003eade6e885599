// CLKPR: its value after reset (EEPROM 0); PB0 toggled every 12000 cycles
// three times at that clock, three after the timed sequence to divide by 1,
// three after a write without CLKPCE (ignored), three after CLKPCE and a
// write 6 cycles later (ignored); then CLKPR again (1).
#include "report.h"

static void Toggles(void)
{
    for (uint8_t i = 0; i < 4; ++i) {
        TogglePb0();
        Wait4(3000);
    }
}

int main(void)
{
    Report(0, CLKPR);
    DDRB = 1 << PB0;
    Toggles();
    __asm__ volatile("out %0, %1\n out %0, __zero_reg__" ::"I"(_SFR_IO_ADDR(CLKPR)), "r"((uint8_t)0x80));
    Toggles();
    CLKPR = 3;
    Toggles();
    __asm__ volatile("out %0, %1\n nop\n nop\n nop\n nop\n nop\n out %0, %2" ::"I"(_SFR_IO_ADDR(CLKPR)),
                     "r"((uint8_t)0x80), "r"((uint8_t)3));
    Toggles();
    Report(1, CLKPR);
    for (;;) {}
}
