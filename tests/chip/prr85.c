// PRR's PRADC on the ATtiny25/45/85 shuts the ADC down: its registers
// ignore writes, a conversion stands still until PRADC is cleared, and the
// comparator cannot use the ADC's multiplexer (AIN1, PB1, instead). The
// test holds ADC2 at 0.6 V. EEPROM:
//  0: ADCSRA after writing ADEN and ADSC with PRADC set (0)
//  1: ADIF 1 ms later (0)
//  2: ADSC 1 ms after PRADC stopped a running conversion (1)
//  3: ADIF then (0)
//  4: ADIF 1 ms after PRADC was cleared (1)
//  5: ACO, the bandgap against ADC2 through the multiplexer (1)
//  6: ACO with PRADC: against PB1, high (0)
#include "report.h"

#include <avr/power.h>
#include <util/delay.h>

int main(void)
{
    PRR = _BV(PRADC);
    ADCSRA = _BV(ADEN) | _BV(ADSC) | _BV(ADPS2) | _BV(ADPS1);
    Report(0, ADCSRA);
    _delay_ms(1);
    Report(1, (ADCSRA & _BV(ADIF)) ? 1 : 0);

    PRR = 0;
    ADMUX = _BV(MUX1);   // ADC2 against VCC
    ADCSRA = _BV(ADEN) | _BV(ADSC) | _BV(ADPS2) | _BV(ADPS1);
    PRR = _BV(PRADC);
    _delay_ms(1);
    Report(2, (ADCSRA & _BV(ADSC)) ? 1 : 0);
    Report(3, (ADCSRA & _BV(ADIF)) ? 1 : 0);
    PRR = 0;
    _delay_ms(1);
    Report(4, (ADCSRA & _BV(ADIF)) ? 1 : 0);

    ADCSRA = 0;
    ADCSRB = _BV(ACME);
    DDRB = _BV(PB1);
    PORTB = _BV(PB1);
    ACSR = _BV(ACBG);
    _delay_us(5);
    Report(5, (ACSR & _BV(ACO)) ? 1 : 0);
    PRR = _BV(PRADC);
    _delay_us(5);
    Report(6, (ACSR & _BV(ACO)) ? 1 : 0);
    for (;;) {}
}
