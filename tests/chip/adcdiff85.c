// The ATtiny25/45/85's ADC inputs and references: the differential pair
// ADC2 - ADC3 (PB4 - PB3) at gain 1 and 20, unipolar and bipolar (BIN),
// the inputs swapped by IPR; ADC2 against VCC, 1.1 V and 2.56 V; the
// bandgap and GND. Reports each result as two bytes (EEPROM 2n, 2n+1):
//  0: ADC2-ADC3 1x bipolar, 2.56 V   1: the same with IPR
//  2: 1x unipolar                     3: 1x unipolar with IPR
//  4: 20x bipolar                     5: 20x bipolar with IPR
//  6: 20x unipolar                    7: ADC2-ADC2 1x bipolar
//  8: ADC2 against VCC                9: against 1.1 V
// 10: against 2.56 V                 11: the bandgap against VCC
// 12: GND against VCC
// and at 26 ADCH of 1 with ADLAR (the sign and top bits).
#include "report.h"

#define REF256 (_BV(REFS2) | _BV(REFS1))

static uint16_t Convert(uint8_t admux, uint8_t adcsrb)
{
    ADMUX = admux;
    ADCSRB = adcsrb;
    ADCSRA = _BV(ADEN) | _BV(ADSC) | _BV(ADPS2) | _BV(ADPS1);   // clock / 64
    while (ADCSRA & _BV(ADSC)) {}
    return ADC;
}

static void Put(uint8_t n, uint16_t v)
{
    Report(2 * n, (uint8_t)v);
    Report(2 * n + 1, (uint8_t)(v >> 8));
}

int main(void)
{
    static const uint8_t kAdmux[13] = {REF256 | 6, REF256 | 6, REF256 | 6, REF256 | 6, REF256 | 7, REF256 | 7,
                                       REF256 | 7, REF256 | 4, 2, _BV(REFS1) | 2, REF256 | 2, 12, 13};
    static const uint8_t kAdcsrb[13] = {_BV(BIN), _BV(BIN) | _BV(IPR), 0, _BV(IPR), _BV(BIN), _BV(BIN) | _BV(IPR),
                                        0, _BV(BIN), 0, 0, 0, 0, 0};
    for (uint8_t n = 0; n < 13; ++n) Put(n, Convert(kAdmux[n], kAdcsrb[n]));
    Report(26, (uint8_t)(Convert(REF256 | _BV(ADLAR) | 6, _BV(BIN) | _BV(IPR)) >> 8));
    for (;;) {}
}
