// Sends every byte it receives straight back: a software serial line at
// 38400 baud, 8 data bits, no parity, one stop bit, receiving on PB2 and
// sending on PB1.
//
// The kit joins the PC's TXD to PB2 and PB1 to the PC's CTS and RXD through
// plain resistors, with no level shifter, so the pins see the serial levels
// inverted: the idle line is low, a start bit high, a 1 bit low and a 0 bit
// high. At 4.8 MHz one bit lasts exactly 125 cycles.
//
// One byte at a time: while a byte goes back, the next one is not watched,
// so bytes typed by hand echo, bytes sent back to back are partly lost.
#include <avr/io.h>
#include <stdint.h>

#define BIT_CYCLES (F_CPU / 38400)

// Cycles the code between two bit edges or samples takes besides its delay;
// measured on the simulated chip.
#define RX_START_OVERHEAD 8
#define RX_BIT_OVERHEAD 6
#define TX_BIT_OVERHEAD 9

static uint8_t ReceiveByte(void)
{
    while (!(PINB & _BV(PB2))) {}  // wait for the start bit's rising edge
    __builtin_avr_delay_cycles(BIT_CYCLES * 3 / 2 - RX_START_OVERHEAD);  // middle of bit 0
    uint8_t value = 0;
    for (uint8_t i = 0; i < 8; ++i) {
        value >>= 1;
        if (!(PINB & _BV(PB2))) value |= 0x80;  // low pin: a 1 bit
        __builtin_avr_delay_cycles(BIT_CYCLES - RX_BIT_OVERHEAD);
    }
    return value;  // now in the middle of the stop bit
}

static void SendByte(uint8_t value)
{
    uint16_t frame = (uint16_t)(~value & 0xFF) << 1 | 1;  // start bit, data inverted; stop bit 0
    for (uint8_t i = 0; i < 10; ++i) {
        PORTB = (uint8_t)((frame & 1) << PB1);  // PORTB holds nothing else
        frame >>= 1;
        __builtin_avr_delay_cycles(BIT_CYCLES - TX_BIT_OVERHEAD);
    }
}

int main(void)
{
    PORTB = 0;          // idle line: low, no pull-ups
    DDRB = _BV(PB1);    // PB1 drives CTS/RXD; PB2 listens
    for (;;) SendByte(ReceiveByte());
}
