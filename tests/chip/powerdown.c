// Sleep modes: timer0's overflow interrupt (clock/1024, every 27.3 ms at
// 9.6 MHz) is enabled, and so is PB3's pin change. Power-down stops the
// timer: only the switch on PB3 wakes the chip. EEPROM 0: overflows
// counted in power-down before the wake-up (0); then idle sleep, which the
// timer does end: 1 = overflows in the 100 ms after (3 or 4).
#include "report.h"

#include <avr/interrupt.h>
#include <avr/sleep.h>
#include <util/delay.h>

static volatile uint8_t overflows;

ISR(TIM0_OVF_vect) { ++overflows; }
ISR(PCINT0_vect) {}

int main(void)
{
    TCCR0B = 5;
    TIMSK0 = 1 << TOIE0;
    PCMSK = 1 << PCINT3;
    GIMSK = 1 << PCIE;
    sei();
    set_sleep_mode(SLEEP_MODE_PWR_DOWN);
    sleep_mode();
    const uint8_t down = overflows;
    overflows = 0;
    set_sleep_mode(SLEEP_MODE_IDLE);
    for (uint8_t i = 0; i < 8; ++i) {
        sleep_mode();
        _delay_ms(12);
    }
    cli();
    Report(0, down);
    Report(1, overflows);
    for (;;) {}
}
