// Fades the LED on PB0 up and down: timer0 in fast PWM mode drives OC0A
// (PB0) at 4.8 MHz / 8 / 256 = 2.3 kHz; the duty cycle steps every 4 ms,
// so one fade up and down takes about two seconds.
#include <avr/io.h>
#include <stdint.h>
#include <util/delay.h>

int main(void)
{
    DDRB = _BV(PB0);
    TCCR0A = _BV(COM0A1) | _BV(WGM01) | _BV(WGM00);  // fast PWM, OC0A high until compare match
    TCCR0B = _BV(CS01);                               // clock / 8
    uint8_t duty = 0;
    int8_t step = 1;
    for (;;) {
        OCR0A = duty;
        if (duty == 255) step = -1;
        else if (duty == 0) step = 1;
        duty += step;
        _delay_ms(4);
    }
}
