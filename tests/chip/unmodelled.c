// Registers the board does not model, each touched three times: debugWIRE's
// DWDR written and read, GTCCR's prescaler reset (PSR10) written; GTCCR
// written without the bits first. The board tells each once.
//  EEPROM 0: the value DWDR read back last (2)
#include "report.h"

int main(void)
{
    GTCCR = 0;
    uint8_t v = 0;
    for (uint8_t i = 0; i < 3; ++i) {
        DWDR = i;
        v = DWDR;
        GTCCR = 1 << PSR10;
    }
    Report(0, v);
    for (;;) {}
}
