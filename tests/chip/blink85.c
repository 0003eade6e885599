// A program built for the ATtiny85, larger than the smaller parts' flash:
// it blinks PB0 in the rhythm of a table of 6000 bytes in flash, so that
// its image reaches past 4 KB (past the ATtiny13's, 25's and 45's flash and
// past korvatest's reach of 5000). korvaisp programs and verifies it on the
// virtual ATtiny85 (tests/e2e, tests/cli).
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>
#include <util/delay.h>

#define RHYTHM_BYTES 6000

// Byte i of the rhythm: i's low byte mixed with its high byte, so that
// every page of the table differs from the others.
#define R(i) (uint8_t)((((i) & 0xFF) * 7 + ((i) >> 8) * 13 + 3) & 0xFF)
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
#define R512(i) R64(i), R64(i + 64), R64(i + 128), R64(i + 192), R64(i + 256), R64(i + 320), R64(i + 384), R64(i + 448)

static const uint8_t kRhythm[RHYTHM_BYTES] PROGMEM = {
    R512(0), R512(512), R512(1024), R512(1536), R512(2048), R512(2560), R512(3072), R512(3584),
    R512(4096), R512(4608), R512(5120),
    R64(5632), R64(5696), R64(5760), R64(5824), R64(5888), R8(5952), R8(5960), R8(5968), R8(5976),
    R8(5984), R8(5992),
};

int main(void)
{
    DDRB = _BV(PB0);
    for (;;) {
        for (uint16_t i = 0; i < RHYTHM_BYTES; ++i) {
            const uint8_t on = pgm_read_byte(&kRhythm[i]) & 1;
            PORTB = on ? _BV(PB0) : 0;
            _delay_ms(1);
        }
    }
}
