// The ATtiny25/45/85's temperature sensor: ADC4 (MUX 1111) against the
// 1.1 V reference reads about 300 LSB at 25 °C. Reports the result.
#include "report.h"

int main(void)
{
    ADMUX = _BV(REFS1) | 0x0F;                                 // 1.1 V, ADC4
    ADCSRA = _BV(ADEN) | _BV(ADSC) | _BV(ADPS2) | _BV(ADPS1);  // clock / 64
    while (ADCSRA & _BV(ADSC)) {}
    const uint16_t t = ADC;
    Report(0, (uint8_t)t);
    Report(1, (uint8_t)(t >> 8));
    for (;;) {}
}
