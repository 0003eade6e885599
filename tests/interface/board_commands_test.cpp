/*
 * Runs the interface window's board commands against a fake board and compares the exact traffic,
 * pauses included. The commands take no board argument, so each test creates its FakeBoard first,
 * queues answers where the command reads, makes the call and then takes the trace. In a trace W is
 * a byte written and r a byte read, both in hex, + is a pause, r- a read that timed out, and Q the
 * number of bytes waiting. Taking the trace also clears it, so several steps can share one board.
 */
#include "testbench/core/board_commands.h"

#include "tests/interface/fake_board.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The six output boxes with the two register values, clicked as the
// window's handlers do.
struct Boxes {
    OutputBoxes ticked{};
    int ddrb = 0, portb = 0;

    void Set(int box, bool on)  // box 0..5 = CheckBox1..CheckBox6
    {
        if (ticked[box] == on) return;  // same state: no click
        // Set before the handler runs, because the handler works out the register value from the
        // boxes as they are now.
        ticked[box] = on;
        // The first three boxes stand for bits 0, 3 and 4 of ddrb, the last three for the same
        // bits of portb.
        if (box < 3)
            DdrbBoxClick(ticked, ddrb, portb);
        else
            PortbBoxClick(ticked, portb, ddrb);
    }
};

TEST(InterfaceBoxes, ClicksSendBothRegistersTheChangedOneFirst)
{
    struct Step {
        int box;
        bool on;
        const char* trace;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int ddrb, portb;
    };
    // W11 leads a ddrb value and W10 a portb value, but 0x11 can also be a value: portb.0 and
    // portb.4 make 1 + 16 = 17, so in "W10 W11 W11 W00" the first W11 is data and the second a
    // command. All three bits give 0x19 = 25, and 0x18 = 24 once bit 0 is off.
    const Case cases[] = {
        {"ddrb.3 alone", {{1, true, "W11 +5 W08 +5 W10 +5 W00 +5"}}, 8, 0},
        {"portb.0 then portb.4",
         {{3, true, "W10 +5 W01 +5 W11 +5 W00 +5"}, {5, true, "W10 +5 W11 +5 W11 +5 W00 +5"}},
         0, 17},
        {"every box on, then ddrb.0 off",
         {{0, true, "W11 +5 W01 +5 W10 +5 W00 +5"},
          {1, true, "W11 +5 W09 +5 W10 +5 W00 +5"},
          {2, true, "W11 +5 W19 +5 W10 +5 W00 +5"},
          {3, true, "W10 +5 W01 +5 W11 +5 W19 +5"},
          {4, true, "W10 +5 W09 +5 W11 +5 W19 +5"},
          {5, true, "W10 +5 W19 +5 W11 +5 W19 +5"},
          {0, false, "W11 +5 W18 +5 W10 +5 W19 +5"},
          {0, false, ""}},  // the same state runs nothing
         24, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoard board;
        Boxes boxes;
        for (const Step& s : c.steps) {
            boxes.Set(s.box, s.on);
            EXPECT_EQ(board.Take(), s.trace);
        }
        EXPECT_EQ(boxes.ddrb, c.ddrb);
        EXPECT_EQ(boxes.portb, c.portb);
    }
}

TEST(InterfacePwm, ScrollBarAndInitialisationCommands)
{
    FakeBoard board;
    SendPwm(128);
    EXPECT_EQ(board.Take(), "W40 +5 W80 +5");
    SendPwmInit();
    EXPECT_EQ(board.Take(), "W12 +10");
}

// v -> text under German and English settings.
struct AdcCase {
    int v;
    const char* german;
    const char* english;
};
// The hundredths are cut, not rounded: code 2 is about 0.0199 V and reads 0.01, and the top code
// reads 10.19.
const AdcCase kAdcCases[] = {
    {0, "0", "0"},          {1, "0", "0"},         {2, "0,01", "0.01"},
    {100, "0,99", "0.99"},  {341, "3,39", "3.39"}, {512, "5,1", "5.1"},
    {682, "6,79", "6.79"},  {1000, "9,97", "9.97"}, {1022, "10,19", "10.19"},
    {1023, "10,19", "10.19"},
};

TEST(ReadAdcVolts, WorkedValuesFromTheWire)
{
    for (const AdcCase& c : kAdcCases) {
        SCOPED_TRACE(c.v);
        FakeBoard board;
        // The high byte goes first: 1000 is 0x3E8 and travels as 03 E8.
        board.Answer(0x39, {c.v >> 8, c.v & 0xFF});
        const double volts = ReadAdcVolts(0x39);
        char expected[40];
        std::snprintf(expected, sizeof expected, "+2 W39 r%02X r%02X", c.v >> 8, c.v & 0xFF);
        EXPECT_EQ(board.Take(), expected);
        EXPECT_EQ(GeneralNumberText(volts, ','), c.german);
        EXPECT_EQ(GeneralNumberText(volts, '.'), c.english);
        EXPECT_EQ(VoltsText(volts, ','), std::string(" ") + c.german + " V");
    }
}

TEST(ReadAdcVolts, GeneralFormatKeepsFifteenDigitsAndDropsTrailingZeros)
{
    EXPECT_EQ(GeneralNumberText(653.4, ','), "653,4");   // 0xFF 0xFF
    EXPECT_EQ(GeneralNumberText(1.0 / 3, '.'), "0.333333333333333");
    EXPECT_EQ(GeneralNumberText(100, ','), "100");
}

TEST(Timer2Poll, PinbAndBothAdcChannels)
{
    struct Case {
        const char* name;
        std::vector<int> pinb, adc2, adc3;  // answers to 0x20, 0x38, 0x39
        bool bit0, bit3, bit4;
        const char* edit2;
        const char* edit3;
        const char* trace;
        bool answered;   // the firmware's answer: else the window shows none of the values
    };
    // 0x19 has bits 0, 3 and 4 set, 0x06 only bits 1 and 2. A missing low byte counts as 0, so 01
    // alone is 256 and reads 2,55 V. The last row has no time-out, but 0x3838 is 14392, above
    // 1023, which is enough to make the poll unanswered.
    const Case cases[] = {
        {"0x19 ticks all three", {0x19}, {0x01, 0x55}, {0x02, 0x00}, true, true, true,
         " 3,39 V", " 5,1 V", "P W20 r19 +2 W38 r01 r55 +2 W39 r02 r00", true},
        {"0x06 ticks none", {0x06}, {0x03, 0xFF}, {0x00, 0x00}, false, false, false,
         " 10,19 V", " 0 V", "P W20 r06 +2 W38 r03 rFF +2 W39 r00 r00", true},
        // One read time-out; the rest of the tick takes only what is waiting.
        {"no answer", {}, {}, {}, false, false, false, " 0 V", " 0 V",
         "P W20 +301 r- +2 W38 Q0 Q0 +2 W39 Q0 Q0", false},
        {"ADC2 low byte missing", {0x01}, {0x01}, {0x00, 0x02}, true, false, false, " 2,55 V",
         " 0,01 V", "P W20 r01 +2 W38 r01 +301 r- +2 W39 Q2 r00 Q1 r02", false},
        // A program that echoes each byte: one byte where the firmware sends two.
        {"an echo", {0x20}, {0x38}, {0x39}, false, false, false, " 142,93 V", " 145,49 V",
         "P W20 r20 +2 W38 r38 +301 r- +2 W39 Q1 r39 Q0", false},
        // Two bytes that are no 10-bit code.
        {"ADC3 above 1023", {0x00}, {0x00, 0x10}, {0x38, 0x38}, false, false, false, " 0,15 V",
         " 143,49 V", "P W20 r00 +2 W38 r00 r10 +2 W39 r38 r38", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoard board;
        if (!c.pinb.empty()) board.Answer(0x20, c.pinb);
        if (!c.adc2.empty()) board.Answer(0x38, c.adc2);
        if (!c.adc3.empty()) board.Answer(0x39, c.adc3);
        const InterfacePoll in = PollInterface();
        EXPECT_EQ(board.Take(), c.trace);
        EXPECT_EQ(PortBit0(in.pinb), c.bit0);
        EXPECT_EQ(PortBit3(in.pinb), c.bit3);
        EXPECT_EQ(PortBit4(in.pinb), c.bit4);
        // The voltages are checked for unanswered polls too: they are worked out from whatever
        // came, so a caller must look at answered before showing them.
        EXPECT_EQ(VoltsText(in.adc2, ','), c.edit2);
        EXPECT_EQ(VoltsText(in.adc3, ','), c.edit3);
        EXPECT_EQ(in.answered, c.answered);
    }
}

}  // namespace
