// PRTIM0 in PRR switches timer0 off: the counter stands, no compare match
// or overflow happens, its registers ignore writes; cleared, it goes on as
// before. Timer0 toggles OC0A (PB0) in CTC every 800 cycles meanwhile, so
// the trace shows the pause.
//  EEPROM 0: TCNT0's change over 10 ms switched off (0)
//  EEPROM 1: OCF0A and TOV0 after those 10 ms, cleared before (0)
//  EEPROM 2: TCNT0 after writing 0x55 to it while off, less its value (0)
//  EEPROM 3: OCR0A after writing 0x10 while off (99)
//  EEPROM 4: TCCR0B after writing 0 while off (2: CK/8)
//  EEPROM 5: OCF0A after 4000 cycles switched on again (set: 1)
// The ATtiny13A's PRR (the ATtiny13's reserved register 0x25).
#include "report.h"

#ifndef PRR
#define PRR _SFR_IO8(0x25)
#define PRTIM0 1
#endif

int main(void)
{
    DDRB = 1 << PB0;
    OCR0A = 99;
    TCCR0A = (1 << COM0A0) | (1 << WGM01);   // CTC, OC0A toggles
    TCCR0B = 1 << CS01;                      // CK/8
    Wait4(2400);                             // 1 ms at 9.6 MHz: 12 toggles

    PRR = 1 << PRTIM0;
    const uint8_t at = TCNT0;
    TIFR0 = (1 << OCF0A) | (1 << TOV0);
    for (uint8_t i = 0; i < 4; ++i) Wait4(6000);   // 10 ms
    const uint8_t later = TCNT0;
    const uint8_t flags = TIFR0 & ((1 << OCF0A) | (1 << TOV0));
    TCNT0 = 0x55;
    const uint8_t written = TCNT0;
    OCR0A = 0x10;
    const uint8_t ocr = OCR0A;
    TCCR0B = 0;
    const uint8_t control = TCCR0B;
    PRR = 0;
    Wait4(1000);
    const uint8_t matched = (TIFR0 & (1 << OCF0A)) ? 1 : 0;
    Wait4(2400);                             // 12 toggles more
    TCCR0B = 0;

    Report(0, (uint8_t)(later - at));
    Report(1, flags);
    Report(2, (uint8_t)(written - at));
    Report(3, ocr);
    Report(4, control);
    Report(5, matched);
    for (;;) {}
}
