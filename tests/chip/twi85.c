// The ATtiny25/45/85's USI in two-wire mode, as a master the way the data
// sheet describes it (USIWM 10, USICS 10 with USICLK: the counter counts
// USITC strobes). SDA is PB0, SCL PB2, both open drain; the board's DTR
// and TXD (set high by the test) pull the released lines up.
//  EEPROM 0: SDA and SCL released (PINB & 5): 5
//  EEPROM 1..2: PORTB0 0 pulls SDA low while SCL is high, a start
//    condition: SDA 0, USISR 0x80 (USISIF). (USIDR would not: with an
//    external clock the output latch is closed while SCL is high.)
//  EEPROM 3..4: SCL pulled low after the start is held low although PORTB2
//    is 1 again (0); USISIF cleared releases it (1)
//  EEPROM 5..7: a byte sent with 16 USITC strobes, read back from SDA:
//    USIDR 0xA5, USIBR 0xA5, USISR 0x40 (USIOIF, count 0, no collision)
//  EEPROM 8: SDA low, SCL released, then SDA released: a stop condition,
//    USISR 0x20 (USIPF)
//  EEPROM 9: PORTB0 0 pulls SDA low against the latch's 1: USIDC (0x10)
#include "report.h"

#define TWO_WIRE (_BV(USIWM1) | _BV(USICS1) | _BV(USICLK))

static uint8_t Pin(uint8_t bit)
{
    __asm__ volatile("nop");   // the input synchronizer
    return (PINB >> bit) & 1;
}

static void Pause(void) { Wait4(400); }   // 200 us at 8 MHz

int main(void)
{
    USIDR = 0xFF;
    PORTB = _BV(PB0) | _BV(PB2);
    USICR = TWO_WIRE;
    DDRB = _BV(PB0) | _BV(PB2);
    USISR = _BV(USISIF) | _BV(USIOIF) | _BV(USIPF);
    Pause();
    Report(0, PINB & (_BV(PB0) | _BV(PB2)));

    PORTB &= (uint8_t)~_BV(PB0);   // SDA low: a start condition
    Report(1, Pin(PB0));
    Report(2, USISR & 0xE0);
    Pause();
    PORTB &= (uint8_t)~_BV(PB2);
    Pause();
    PORTB |= _BV(PB2);
    Report(3, Pin(PB2));
    USISR = _BV(USISIF);
    Report(4, Pin(PB2));
    Pause();

    // SCL low, the byte's first bit on SDA, then 16 strobes: SCL up and down.
    PORTB &= (uint8_t)~_BV(PB2);
    PORTB |= _BV(PB0);
    USIDR = 0xA5;
    USISR = _BV(USIOIF);
    do {
        Pause();
        USICR = TWO_WIRE | _BV(USITC);
    } while (!(USISR & _BV(USIOIF)));
    Report(5, USIDR);
    Report(6, USIBR);
    Report(7, USISR & 0x5F);
    USISR = _BV(USIOIF);
    Pause();

    // A stop condition: SDA low by PORTB0 while SCL is low, SCL released,
    // SDA released (the latch, closed while SCL is high, holds its 1).
    USIDR = 0xFF;
    PORTB &= (uint8_t)~_BV(PB0);
    Pause();
    PORTB |= _BV(PB2);
    Pause();
    PORTB |= _BV(PB0);
    Report(8, USISR & 0xE0);
    Pause();

    PORTB &= (uint8_t)~_BV(PB2);
    Pause();
    PORTB &= (uint8_t)~_BV(PB0);   // SDA low against the latch's 1
    Pause();
    Report(9, USISR & 0x10);
    for (;;) {}
}
