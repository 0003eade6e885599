// OSCCAL: the value reset loads (EEPROM 0), what reads back after 0xFF is
// written (1: seven bits), then PB0 toggled every 96000 cycles, five
// times each at OSCCAL 0x00, 0x7F and the value reset loaded.
#include "report.h"

static void Toggles(void)
{
    for (uint8_t i = 0; i < 5; ++i) {
        TogglePb0();
        Wait4(24000);
    }
}

int main(void)
{
    const uint8_t loaded = OSCCAL;
    DDRB = 1 << PB0;
    Report(0, loaded);
    OSCCAL = 0xFF;
    Report(1, OSCCAL);
    OSCCAL = 0x00;
    Toggles();
    OSCCAL = 0x7F;
    Toggles();
    OSCCAL = loaded;
    Toggles();
    for (;;) {}
}
