// Timer1 in the sleep modes (fresh chip, 1 MHz): idle keeps it counting,
// its compare interrupt wakes the chip; power-down stops it (the
// watchdog's interrupt wakes the chip after 16 ms: PB0 high meanwhile).
// EEPROM: 0 wake-ups from five idle sleeps, all by TIM1_COMPA (5); 1 and 2
// TCNT1 before and after 16 ms of power-down at CK/256 (equal); 3 TCNT1
// 16 ms later awake (62 counts on).
#include "report.h"

#include <avr/interrupt.h>
#include <avr/sleep.h>

static volatile uint8_t compares;

ISR(TIM1_COMPA_vect) { ++compares; }
ISR(WDT_vect) {}

int main(void)
{
    OCR1C = 99;
    OCR1A = 50;
    TCCR1 = (1 << CTC1) | 7;   // CK/64: a compare every 6.4 ms
    TIMSK = 1 << OCIE1A;
    sei();
    set_sleep_mode(SLEEP_MODE_IDLE);
    for (uint8_t i = 0; i < 5; ++i) sleep_mode();
    TIMSK = 0;
    Report(0, compares);

    TCCR1 = 9;   // normal, CK/256
    WDTCR = 1 << WDIE;   // 16 ms
    set_sleep_mode(SLEEP_MODE_PWR_DOWN);
    DDRB = 1 << PB0;
    const uint8_t before = TCNT1;
    TogglePb0();
    sleep_mode();
    TogglePb0();
    const uint8_t after = TCNT1;
    WDTCR = 0;
    Wait4(4000);   // 16 ms
    const uint8_t awake = TCNT1;
    Report(1, before);
    Report(2, after);
    Report(3, (uint8_t)(awake - after));
    for (;;) {}
}
