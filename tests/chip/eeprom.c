// EEPROM writes: PB0 high while EEPE is busy. Byte 8: erase and write 0x5A,
// erase only, write only 0x0F (0xFF & 0x0F); byte 9: erase and write 0xA5,
// write only 0x3C (0xA5 & 0x3C = 0x24). Then EE_RDY: enabled while a write
// runs, it waits for the write's end (EEPROM 11: calls 1 ms in, 0), and
// interrupts once it has ended (12: 1; the handler turns it off).
#include "report.h"

#include <avr/interrupt.h>
#include <util/delay.h>

static volatile uint8_t ready;

ISR(EE_RDY_vect)
{
    ++ready;
    EECR &= (uint8_t) ~(1 << EERIE);
}

static void Write(uint8_t at, uint8_t value, uint8_t mode)
{
    while (EECR & (1 << EEPE)) {}
    EEARL = at;
    EEDR = value;
    EECR = (uint8_t)(mode << EEPM0);
    PORTB = 1 << PB0;
    __asm__ volatile("sbi %0, %1\n sbi %0, %2" ::"I"(_SFR_IO_ADDR(EECR)), "I"(EEMPE), "I"(EEPE));
    while (EECR & (1 << EEPE)) {}
    PORTB = 0;
    _delay_ms(1);
}

int main(void)
{
    DDRB = 1 << PB0;
    Write(8, 0x5A, 0);
    Write(8, 0x00, 1);
    Write(8, 0x0F, 2);
    Write(9, 0xA5, 0);
    Write(9, 0x3C, 2);
    EEARL = 10;
    EEDR = 0x77;
    EECR = 0;
    __asm__ volatile("sbi %0, %1\n sbi %0, %2" ::"I"(_SFR_IO_ADDR(EECR)), "I"(EEMPE), "I"(EEPE));
    EECR |= 1 << EERIE;
    sei();
    _delay_ms(1);
    const uint8_t early = ready;
    _delay_ms(5);
    cli();
    Report(11, early);
    Report(12, ready);
    for (;;) {}
}
