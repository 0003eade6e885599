// PUD (MCUCR bit 6) against the data sheets of the ATtiny13 and the
// ATtiny25/45/85: tests/chip/pud switches every pull-up off; PB1, held on
// the board by nothing but its pull-up, then reads the low level the PC's
// CTS and RXD inputs give it.
#include "serial_fixture.h"

TEST_F(SerialTest, PudSwitchesEveryPullUpOff)
{
    struct Case {
        const char* part;
        const char* hex;
        int fuseLow;   // 9.6 MHz; 8 MHz
    };
    const Case cases[] = {
        {"attiny13", KORVA_CHIP_DIR "/pud.hex", 0x7A},
        {"attiny85", KORVA_CHIP_DIR "/pud85.hex", 0xE2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const Row fresh(*this);
        RunChipProgram(c.part, c.hex, c.fuseLow, 150);
        EXPECT_EQ(Ee(0), 1) << "PB1 with its pull-up";
        EXPECT_EQ(Ee(1), 0) << "PUD: PB1 held low by CTS and RXD";
        EXPECT_EQ(Ee(2), 1) << "PUD cleared: the pull-up again";
        EXPECT_EQ(Ee(3), 2) << "pin changes: PUD on, PUD off (none while PORTB1 toggled under PUD)";
        EXPECT_EQ(Ee(4), 0) << "an input without pull-up after driving high";
        EXPECT_EQ(Ee(5), 0) << "PB3's switch wins over its pull-up";
        EXPECT_EQ(Faults(), "");
    }
}
