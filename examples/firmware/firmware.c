// The kit's interface firmware: korvatest's Interface and Scope tabs talk
// to it with one-byte commands over a software serial line at 38400 baud,
// 8N1, receiving on PB2 and sending on PB1 (the board joins them to the
// PC's TXD and CTS/RXD through plain resistors, so the levels are
// inverted: idle low, start bit high, a 1 bit low).
//
//   0x10 v  PORTB := v   0x11 v  DDRB := v   (bits 0, 3, 4 only)
//   0x12    PWM on: timer 0 fast PWM on PB0 (OC0A), 18.75 kHz
//   0x40 v  PWM value (OCR0A); starts the PWM as 0x12 does when it is off,
//           so that the Interface tab's slider works on its own
//   0x20    answers PINB
//   0x38    answers ADC2 (PB4), 0x39 ADC3 (PB3): 10 bits, high byte first
//   0x64    61 samples of ADC2, one every 3 ms (the top 8 bits)
//   0x65    62 samples, ADC2 and ADC3 alternating, each sent as taken
// Unknown bytes are ignored. It needs no bootloader: upload it through
// korvatest's bootloader or write it with korvaisp.
#include <avr/io.h>
#include <stdint.h>
#include <util/delay.h>

#include "commands.h"

#define BIT_CYCLES (F_CPU / 38400)
#define USER_BITS (_BV(PB0) | _BV(PB3) | _BV(PB4))

// Cycles the code between two bit edges or samples takes besides its delay;
// measured on the simulated chip.
#define RX_START_OVERHEAD 8
#define RX_BIT_OVERHEAD 6
#define TX_BIT_OVERHEAD 9

static uint8_t ReceiveByte(void)
{
    while (!(PINB & _BV(PB2))) {}  // the start bit's rising edge
    __builtin_avr_delay_cycles(BIT_CYCLES * 3 / 2 - RX_START_OVERHEAD);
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
    uint16_t frame = (uint16_t)(uint8_t)~value << 1 | 1;  // start bit, data inverted; stop bit 0
    for (uint8_t i = 0; i < 10; ++i) {
        if (frame & 1)
            PORTB |= _BV(PB1);
        else
            PORTB &= (uint8_t)~_BV(PB1);
        frame >>= 1;
        __builtin_avr_delay_cycles(BIT_CYCLES - TX_BIT_OVERHEAD);
    }
}

// One 10-bit conversion of ADC2 or ADC3 against VCC.
static uint16_t Convert(uint8_t channel)
{
    ADMUX = channel;
    ADCSRA |= _BV(ADSC);
    while (ADCSRA & _BV(ADSC)) {}
    uint8_t low = ADCL;   // ADCL first: it locks ADCH until read
    return (uint16_t)ADCH << 8 | low;
}

static void StartConversion(uint8_t channel)
{
    ADMUX = (uint8_t)(channel | _BV(ADLAR));   // the top 8 bits in ADCH
    ADCSRA |= _BV(ADSC);
}

// Each sample is sent as taken; the next conversion runs while it is sent,
// so two channels take a byte's time a sample (0.27 ms).
static void Scope(uint8_t samples, uint8_t twoChannels)
{
    StartConversion(2);
    for (uint8_t i = 1; i <= samples; ++i) {
        while (ADCSRA & _BV(ADSC)) {}
        const uint8_t sample = ADCH;
        StartConversion(twoChannels && (i & 1) ? 3 : 2);
        SendByte(sample);
        if (!twoChannels) _delay_us(3000 - 260 - 6);  // a sample every 3 ms
    }
    while (ADCSRA & _BV(ADSC)) {}   // the one started last
}

// Timer 0 in fast PWM on PB0 (OC0A), set at BOTTOM, at the full clock.
static void StartPwm(void)
{
    TCCR0A = _BV(COM0A1) | _BV(WGM01) | _BV(WGM00);
    TCCR0B = _BV(CS00);
}

int main(void)
{
    PORTB = 0;          // serial line idle (low), no pull-ups
    DDRB = _BV(PB1);    // PB1 drives CTS/RXD; PB2 listens
    ADCSRA = _BV(ADEN) | _BV(ADPS2) | _BV(ADPS0);   // 150 kHz ADC clock
    for (;;) {
        const uint8_t command = ReceiveByte();
        switch (command) {
        case CMD_WRITE_PORTB:
            PORTB = (uint8_t)((PORTB & ~USER_BITS) | (ReceiveByte() & USER_BITS));
            break;
        case CMD_WRITE_DDRB:
            DDRB = (uint8_t)((ReceiveByte() & USER_BITS) | _BV(PB1));
            break;
        case CMD_PWM_INIT:
            StartPwm();
            break;
        case CMD_SET_PWM:
            OCR0A = ReceiveByte();
            if (!(TCCR0B & (_BV(CS02) | _BV(CS01) | _BV(CS00)))) StartPwm();
            break;
        case CMD_READ_PINB:
            SendByte(PINB);
            break;
        case CMD_READ_ADC2:
        case CMD_READ_ADC3: {
            const uint16_t v = Convert(command == CMD_READ_ADC2 ? 2 : 3);
            SendByte((uint8_t)(v >> 8));
            SendByte((uint8_t)v);
            break;
        }
        case CMD_SCOPE_ONE:
            Scope(61, 0);
            break;
        case CMD_SCOPE_TWO:
            Scope(62, 1);
            break;
        default:
            break;
        }
    }
}
