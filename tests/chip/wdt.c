// The watchdog. Each start appends MCUSR to the EEPROM (byte 0 counts the
// starts from 0xFF, bytes 1.. the flags).
//  start 1: interrupt mode, 16 ms: interrupts in 100 ms (EEPROM 8: 6);
//    then PB0 high and reset mode at 128 ms: the reset follows
//  start 2 (WDRF): WDRF holds WDE set: the timed sequence cannot clear it
//    (EEPROM 9: WDTCR with WDE), and the reset follows after 16 ms
//  start 3: MCUSR cleared, then the timed sequence stops the watchdog
//    (EEPROM 10: 0)
#include "report.h"

#include <avr/interrupt.h>
#include <util/delay.h>

static volatile uint8_t count;

ISR(WDT_vect) { ++count; }

static void Stop(void)
{
    WDTCR = (1 << WDCE) | (1 << WDE);
    WDTCR = 0;
}

int main(void)
{
    const uint8_t flags = MCUSR;
    const uint8_t n = (uint8_t)(eeprom_read_byte((uint8_t*)0) + 1);
    Report(0, n);
    Report((uint8_t)(1 + (n & 7)), flags);
    if (n == 0) {
        MCUSR = 0;
        WDTCR = 1 << WDTIE;
        sei();
        _delay_ms(100);
        cli();
        Report(8, count);
        DDRB = 1 << PB0;
        PORTB = 1 << PB0;
        WDTCR = (1 << WDCE) | (1 << WDE);
        WDTCR = (1 << WDE) | (1 << WDP1) | (1 << WDP0);
    } else if (n == 1) {
        Stop();
        Report(9, WDTCR);
    } else {
        MCUSR = 0;
        Stop();
        Report(10, WDTCR);
    }
    for (;;) {}
}
