// For the ATtiny25/45/85: PB0 toggles every 8000 cycles (1 ms at 8 MHz,
// 8 ms at 1 MHz, 0.5 ms at 16 MHz from the PLL). Before, it reports OSCCAL
// at reset in EEPROM byte 0 and 0xA5 in the ATtiny85's last byte, 0x1FF
// (EEARH; on the smaller EEPROMs of the 25 and 45 it wraps to their last).
// The loop: OUT (1) + 7997 + RJMP (2) cycles.
#include "report.h"

int main(void)
{
    Report(0, OSCCAL);
    eeprom_write_byte((uint8_t*)E2END, 0xA5);
    DDRB = 1 << PB0;
    const uint8_t bit = 1 << PB0;
    for (;;) {
        __asm__ volatile("out %0, %1" ::"I"(_SFR_IO_ADDR(PINB)), "r"(bit));
        __builtin_avr_delay_cycles(7997);
    }
}
