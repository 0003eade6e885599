// MCUSR: each start appends MCUSR to the EEPROM (byte 0 counts the starts,
// 0 after the first, bytes 1.. the flags), then clears it and waits.
#include "report.h"

int main(void)
{
    const uint8_t flags = MCUSR;
    MCUSR = 0;
    const uint8_t n = (uint8_t)(eeprom_read_byte((uint8_t*)0) + 1);
    Report(0, n);
    Report((uint8_t)(1 + (n & 0x1F)), flags);
    for (;;) {}
}
