// The ATtiny25/45/85's USI in three-wire mode, as its data sheet describes
// it. DO is PB1, USCK PB2, DI PB0; the program drives DI itself (PB0 an
// output) with a pattern, one bit before each rising edge of USCK, and
// waits 200 us between two strobes so that the trace shows every edge.
//  EEPROM 0..3: the data sheet's SPI master loop (USICS 10, USICLK and
//    USITC: USCK toggles, the counter counts the strobes): the byte read
//    (0x6C, the pattern), USIBR (0x6C), the strobes until USIOIF (16),
//    USISR after (0x40: USIOIF, count 0). DO sends 0xA5 (the trace).
//  EEPROM 4..5: the data sheet's fast master (USICS 00, USITC, then
//    USITC with USICLK: shift and count): the byte read (0x93), USISR after
//    (0x08: eight counts, no overflow). DO sends 0x5A.
//  EEPROM 6..8: the software strobe from count 8: USIOIF after 8 strobes
//    (USISR 0x40), USIBR the byte (0xF0), and the USI_OVF interrupt with
//    USIOIE (1, its handler clears the flag).
//  EEPROM 9..11: PRUSI in PRR: a strobe and writes change nothing (USIDR
//    0x81, USISR 0x03); without it the strobe shifts again (USIDR 0x03).
//  EEPROM 12..13: timer0's compare match A as the clock (USICS 01): five
//    matches, five counts (USISR 0x05) and five shifts of DI (low: 0xE0).
//  EEPROM 14..16: the slave: USICS 10 without USICLK, clocked on USCK
//    (PB2, an input) by the board's TXD once PB3 shows ready: the byte read
//    (DI from DTR), USIBR, and USISR (0xC0: USISIF, set by every edge, and
//    USIOIF); DO sends 0xC3 (the PC reads it on CTS).
//  EEPROM 17..18: then asleep in power-down with USISIE: the next USCK
//    edge sets USISIF and wakes the chip (1 interrupt); with the I/O clock
//    stopped that edge is not counted (USISR's count 0).
#include "report.h"

#include <avr/interrupt.h>
#include <avr/sleep.h>

#define THREE_WIRE _BV(USIWM0)

static volatile uint8_t overflows, starts;

ISR(USI_START_vect)
{
    ++starts;
    USISR |= _BV(USISIF);   // SBI: that flag only, the counter kept
}

ISR(USI_OVF_vect)
{
    ++overflows;
    USISR = _BV(USIOIF);
}

// DI (PB0) := the pattern's bit 7; the pattern moves on.
static uint8_t NextDi(uint8_t pattern)
{
    if (pattern & 0x80)
        PORTB |= _BV(PB0);
    else
        PORTB &= (uint8_t)~_BV(PB0);
    return (uint8_t)(pattern << 1);
}

static void Pause(void) { Wait4(400); }   // 200 us at 8 MHz

int main(void)
{
    DDRB = _BV(PB0) | _BV(PB1) | _BV(PB2);

    // The data sheet's SPITransfer: USITC toggles USCK, the shift register
    // takes DI at its rising edge, the counter counts each strobe.
    uint8_t pattern = 0x6C, strobes = 0;
    USICR = THREE_WIRE;   // DO on PB1 from here on
    USIDR = 0xA5;
    USISR = _BV(USIOIF);
    do {
        if (!(PORTB & _BV(PB2))) pattern = NextDi(pattern);
        Pause();
        USICR = THREE_WIRE | _BV(USICS1) | _BV(USICLK) | _BV(USITC);
        ++strobes;
    } while (!(USISR & _BV(USIOIF)));
    Report(0, USIDR);
    Report(1, USIBR);
    Report(2, strobes);
    Report(3, USISR);
    Pause();

    // SPITransfer_Fast: USCK up, then down with the software strobe.
    pattern = 0x93;
    USIDR = 0x5A;
    USISR = _BV(USIOIF);
    for (uint8_t i = 0; i < 8; ++i) {
        pattern = NextDi(pattern);
        Pause();
        USICR = THREE_WIRE | _BV(USITC);
        Pause();
        USICR = THREE_WIRE | _BV(USITC) | _BV(USICLK);
    }
    Report(4, USIDR);
    Report(5, USISR);
    Pause();

    // The counter preset to 8: eight strobes overflow it.
    PORTB |= _BV(PB0);
    USIDR = 0x00;
    USISR = _BV(USIOIF) | 8;
    for (uint8_t i = 0; i < 8; ++i) {
        if (i == 4) PORTB &= (uint8_t)~_BV(PB0);
        Wait4(2);
        USICR = THREE_WIRE | _BV(USICLK);
    }
    Report(6, USISR);
    Report(7, USIBR);
    USISR = _BV(USIOIF) | 8;
    USICR = THREE_WIRE | _BV(USIOIE);
    sei();
    for (uint8_t i = 0; i < 8; ++i) USICR = THREE_WIRE | _BV(USIOIE) | _BV(USICLK);
    Wait4(10);
    cli();
    Report(8, overflows);

    // PRUSI stops the unit.
    USICR = THREE_WIRE;
    USIDR = 0x81;
    USISR = _BV(USIOIF) | 3;
    PRR |= _BV(PRUSI);
    USICR = THREE_WIRE | _BV(USICLK);
    USIDR = 0x00;
    USISR = 0;
    Report(9, USIDR);
    Report(10, USISR);
    PRR &= (uint8_t)~_BV(PRUSI);
    PORTB |= _BV(PB0);
    Wait4(2);
    USICR = THREE_WIRE | _BV(USICLK);
    Report(11, USIDR);   // 0x81 shifted, DI high

    // Timer0's compare match A clocks the USI: CTC, a match every 80 cycles.
    PORTB &= (uint8_t)~_BV(PB0);
    USIDR = 0xFF;
    USISR = _BV(USIOIF);
    USICR = THREE_WIRE | _BV(USICS0);
    OCR0A = 9;
    TCCR0A = _BV(WGM01);
    TCCR0B = _BV(CS01);
    for (uint8_t i = 0; i < 5; ++i) {
        TIFR = _BV(OCF0A);
        while (!(TIFR & _BV(OCF0A))) {}
    }
    TCCR0B = 0;
    Report(12, USISR);
    Report(13, USIDR);

    // The slave: the board's TXD clocks USCK, DTR is DI. PB2 and PB0 inputs.
    DDRB = _BV(PB1) | _BV(PB3);
    PORTB = 0;
    USIDR = 0xC3;
    USISR = _BV(USISIF) | _BV(USIOIF);
    USICR = THREE_WIRE | _BV(USICS1);
    PORTB |= _BV(PB3);   // ready: the test starts the clock
    while (!(USISR & _BV(USIOIF))) {}
    Report(14, USIDR);
    Report(15, USIBR);
    Report(16, USISR);

    USISR = _BV(USISIF) | _BV(USIOIF);   // count 0
    USICR = THREE_WIRE | _BV(USICS1) | _BV(USISIE);
    set_sleep_mode(SLEEP_MODE_PWR_DOWN);
    sei();
    sleep_mode();
    cli();
    Report(17, starts);
    Report(18, USISR & 0x0F);
    for (;;) {}
}
