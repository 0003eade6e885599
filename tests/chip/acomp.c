// The analog comparator: ACO is AIN0 (PB0, or the 1.1 V bandgap with ACBG)
// above AIN1 (PB1, or with ACME and the ADC off the multiplexer's input,
// here ADC2 on PB4). The program drives PB0 and PB1 itself; the test puts
// a 100 Hz square wave around 1.1 V on ADC2. EEPROM:
//  0: ACO, PB0 high, PB1 low (1)        1: PB0 low, PB1 high (0)
//  2: ACO, bandgap, PB1 low (1)         3: bandgap, PB1 high (0)
//  4: ACI after a toggle, ACIE off (1)  5: ACI after a one written to it (0)
//  6: ANA_COMP interrupts in 50 ms, bandgap against ADC2, rising edges (5)
//  7: falling edges (5)                 8: any toggle (10)
//  9: the same with the ADC on: ACME does not apply, AIN1 is PB1 (0)
// 10: ACO with ACD (0)
// PB0 toggles in the handler while 6 is counted (the wave's falling
// edges, when ACO rises).
#include "report.h"

#include <avr/interrupt.h>
#include <util/delay.h>

static volatile uint8_t count, toggle;

ISR(ANA_COMP_vect)
{
    ++count;
    if (toggle) TogglePb0();
}

static uint8_t Aco(void)
{
    Wait4(4);   // the comparator's delay and synchronizer
    return (ACSR & _BV(ACO)) ? 1 : 0;
}

// ANA_COMP interrupts in 50 ms with ACSR = acsr (ACIE set here).
static uint8_t Count(uint8_t acsr)
{
    ACSR = acsr;
    ACSR = acsr | _BV(ACI);
    count = 0;
    ACSR = acsr | _BV(ACIE);
    _delay_ms(50);
    ACSR = acsr;
    return count;
}

int main(void)
{
    DDRB = _BV(PB0) | _BV(PB1);
    PORTB = _BV(PB0);
    Report(0, Aco());
    PORTB = _BV(PB1);
    Report(1, Aco());
    ACSR = _BV(ACBG);
    PORTB = 0;
    Report(2, Aco());
    PORTB = _BV(PB1);
    Report(3, Aco());

    ACSR = _BV(ACBG) | _BV(ACI);   // toggle mode, ACI cleared
    PORTB = 0;
    Wait4(4);
    Report(4, (ACSR & _BV(ACI)) ? 1 : 0);
    ACSR = _BV(ACBG) | _BV(ACI);
    Report(5, (ACSR & _BV(ACI)) ? 1 : 0);

    sei();
    ADMUX = _BV(MUX1);          // ADC2 (PB4)
    ADCSRB = _BV(ACME);
    toggle = 1;
    Report(6, Count(_BV(ACBG) | _BV(ACIS1) | _BV(ACIS0)));
    toggle = 0;
    Report(7, Count(_BV(ACBG) | _BV(ACIS1)));
    Report(8, Count(_BV(ACBG)));
    ADCSRA = _BV(ADEN);
    Report(9, Count(_BV(ACBG)));
    ADCSRA = 0;
    ACSR = _BV(ACD) | _BV(ACBG);
    Report(10, Aco());
    for (;;) {}
}
