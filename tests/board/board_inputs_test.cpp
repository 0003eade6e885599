// The board's inputs: analog inputs and pins from text (the environment),
// waveforms and ADC codes.
#include "board/inputs.h"
#include "board_fixture.h"

#include <cstdlib>

namespace {

TEST(BoardInputs, AnalogInputFromText)
{
    struct Case {
        const char* text;
        bool ok;
        std::string back;   // AnalogInputText of the result
    };
    const Case cases[] = {
        {"3.3", true, "3.3"},
        {"sine:50:4", true, "sine:50:4:5.1"},
        {"triangle:20:2.5:3", true, "triangle:20:2.5:3"},
        {"square:1:5:5", true, "square:1:5:5"},
        {"dc:0:0:7", true, "7"},
        {"", false, ""},
        {"3,3", false, ""},
        {"saw:50:4", false, ""},
        {"sine:50", false, ""},
        {"sine:-1:4", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AnalogInput in;
        std::string error;
        EXPECT_EQ(ParseAnalogInput(c.text, in, error), c.ok);
        if (c.ok) EXPECT_EQ(AnalogInputText(in), c.back);
        else EXPECT_NE(error.find("use volts"), std::string::npos);
    }
}

TEST(BoardInputs, WaveformsAndCodes)
{
    const AnalogInput sine{WaveShape::Sine, 50, 4, 5.1};
    const AnalogInput tri{WaveShape::Triangle, 50, 4, 5.1};
    const AnalogInput square{WaveShape::Square, 50, 8, 5.1};
    struct Case {
        const char* name;
        double volts;
        double expected;
    };
    const Case cases[] = {
        {"sine at 0", sine.At(0), 5.1},       {"sine at a quarter", sine.At(5), 9.1},
        {"sine at three quarters", sine.At(15), 1.1}, {"triangle at an eighth", tri.At(2.5), 7.1},
        {"triangle at a half", tri.At(10), 5.1}, {"square clamped high", square.At(1), 10.2},
        {"square clamped low", square.At(11), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.volts, c.expected, 1e-9);
    }
    const struct {
        double volts;
        int code;
    } codes[] = {{0, 0}, {3.3, 331}, {3.4, 341}, {5.1, 512}, {10.2, 1023}, {12, 1023}, {-1, 0}};
    for (const auto& c : codes) EXPECT_EQ(AdcCode(c.volts), c.code) << c.volts;
}

TEST_F(BoardTest, EnvironmentSetsTheInputs)
{
    struct Case {
        const char* adc2;
        const char* pins;
        std::string refusal;   // the open error, empty when it opens
    };
    const Case cases[] = {
        {"2.5", "PB3,PB4", ""},
        {"sine:5", "none", "KORVANO_BOARD_ADC2=\"sine:5\": use volts (3.3) or shape:hz:amplitude[:centre] (sine:50:4)"},
        {"2.5", "PB5", "KORVANO_BOARD_PINS=\"PB5\": use none, PB3, PB4 or PB3,PB4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adc2 + std::string(" ") + c.pins);
        setenv("KORVANO_BOARD_ADC2", c.adc2, 1);
        setenv("KORVANO_BOARD_PINS", c.pins, 1);
        VirtualBoard b(clock);
        ConfigureFromEnvironment(b);
        unsetenv("KORVANO_BOARD_ADC2");
        unsetenv("KORVANO_BOARD_PINS");
        std::string error;
        const int port = b.Attach(error);
        EXPECT_EQ(error, c.refusal);
        if (!c.refusal.empty()) continue;
        EXPECT_NE(port, 0);
        EXPECT_EQ(b.Inputs().adc2, (AnalogInput{WaveShape::Dc, 0, 0, 2.5}));
        EXPECT_TRUE(b.Inputs().pb3 && b.Inputs().pb4);
        b.Detach(port);
    }
}

}  // namespace
