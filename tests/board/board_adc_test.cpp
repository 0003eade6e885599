// The ADC and the analog comparator against the data sheet: the programs
// of tests/chip run on the board (ATtiny13 at 9.6 MHz, ATtiny85 at 8 MHz),
// report what they read in their EEPROM and show times as changes of PB0
// on the trace.
#include "serial_fixture.h"

#include "parts/part.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int k96MHz = 0x7A;   // ATtiny13 low fuse: 9.6 MHz, no CKDIV8
constexpr int k8MHz = 0xE2;    // ATtiny25/45/85 low fuse: 8 MHz, no CKDIV8

class AdcTest : public SerialTest {
protected:
    // A program of tests/chip on a fresh chip of part with erased EEPROM,
    // then the supply on with RES open; runs for ms of board time.
    void RunProgram(const char* name, const char* part, double ms)
    {
        const bool tiny13 = std::string(part) == "attiny13";
        RunChipProgram(part, std::string(KORVA_CHIP_DIR "/") + name + ".hex", tiny13 ? k96MHz : k8MHz, ms);
    }
    // The times (board ns) PB0 changed on the trace.
    std::vector<BoardNs> Pb0()
    {
        std::vector<BoardNs> at;
        int last = -1;
        for (const TraceEvent& e : board->GetTrace().Events()) {
            if (e.kind != TraceKind::Portb) continue;
            const int pb0 = std::strtol(e.text.c_str(), nullptr, 16) & 1;
            if (last >= 0 && pb0 != last) at.push_back(e.at);
            last = pb0;
        }
        return at;
    }
    static void Measured(const char* what, double value) { std::printf("measured: %s = %.4f\n", what, value); }
};

constexpr double kCycleNs96 = 1e9 / 9.6e6;

}  // namespace

// ADATE with each ADTS source: one conversion per rising edge of its flag,
// on the ATtiny13 (9.6 MHz) and the ATtiny85 (8 MHz, INT0 on PB2).
TEST_F(AdcTest, AutoTriggerConvertsOncePerRisingEdgeOfTheSourcesFlag)
{
    struct Target {
        const char* part;
        const char* program;
        double cycleNs;
    };
    for (const Target& p : {Target{"attiny13", "adctrig", kCycleNs96}, Target{"attiny85", "adctrig85", 1e9 / 8e6}}) {
        SCOPED_TRACE(p.part);
        const Row fresh(*this);
        RunProgram(p.program, p.part, 64 + 9 * 3.4 + 70);
        struct Case {
            const char* source;
            int at, conversions;
        };
        const Case cases[] = {
            {"timer0 compare A, flag cleared", 1, 10},
            {"timer0 compare A, flag left set", 2, 1},
            {"timer0 overflow", 3, 5},
            {"timer0 compare B", 4, 10},
            {"triggers during conversions ignored", 5, 10},
            {"INT0", 6, 5},
            {"pin change", 7, 5},
            {"analog comparator", 8, 6},
        };
        for (const Case& c : cases) EXPECT_EQ(Ee(c.at), c.conversions) << c.source;
        EXPECT_GE(Ee(0), 9);   // free running

        const std::vector<BoardNs> at = Pb0();
        ASSERT_GE(at.size(), 11u);
        // The first conversion after ADEN: the next ADC clock edge, then 25
        // clocks of 128 cycles; the loop around it takes a few cycles more.
        const double first = static_cast<double>(at[1] - at[0]) / p.cycleNs;
        EXPECT_GE(first, 26 * 128);
        EXPECT_LE(first, 26 * 128 + 8);
        Measured("first conversion, cycles", first);
        // Free running: a conversion every 13 ADC clocks (the handler's
        // toggle within 1.5 cycles: the instruction the interrupt waits
        // for), seven of them within those 1.5 cycles too.
        for (std::size_t i = 3; i + 1 < 11; ++i)
            EXPECT_NEAR(static_cast<double>(at[i + 1] - at[i]), 13 * 128 * p.cycleNs, 1.5 * p.cycleNs) << i;
        EXPECT_NEAR(static_cast<double>(at[10] - at[3]), 7 * 13 * 128 * p.cycleNs, 1.5 * p.cycleNs);
        Measured("free running period, ms", static_cast<double>(at[10] - at[3]) / 7 / 1e6);
    }
}

// An auto-triggered conversion ends 13.5 ADC clocks after its trigger
// (the first after ADEN 25.5): timer0's compare match toggles PB0, the
// ADC's handler PB1. The handler's own start cancels out between the rows.
TEST_F(AdcTest, AnAutoTriggeredConversionEnds13AndAHalfClocksAfterItsTrigger)
{
    RunProgram("adcdelay", "attiny13", 64 + 8 * 16000 / 9.6e3 + 5);
    EXPECT_EQ(Ee(0), 8);
    std::vector<BoardNs> match, done;
    int last = -1;
    for (const TraceEvent& e : board->GetTrace().Events()) {
        if (e.kind != TraceKind::Portb) continue;
        const int v = static_cast<int>(std::strtol(e.text.c_str(), nullptr, 16));
        if (last >= 0 && ((v ^ last) & 1)) match.push_back(e.at);
        if (last >= 0 && ((v ^ last) & 2)) done.push_back(e.at);
        last = v;
    }
    ASSERT_EQ(match.size(), 8u);
    ASSERT_EQ(done.size(), 8u);
    const auto cycles = [&](std::size_t i) { return static_cast<double>(done[i] - match[i]) / kCycleNs96; };
    // Tolerance: 1.5 cycles for each of the two edges (the instruction
    // the interrupt waits for, the compare output's).
    const double normal = cycles(1);
    EXPECT_NEAR(cycles(0) - normal, 12 * 16, 3);
    for (std::size_t i = 2; i < 4; ++i) EXPECT_NEAR(cycles(i), normal, 3) << i;
    for (std::size_t i = 4; i < 8; ++i) EXPECT_NEAR(cycles(i) - normal, 13.5 * (128 - 16), 3) << i;
    // What is left is the handler's start: a few cycles.
    EXPECT_GT(normal - 13.5 * 16, 0);
    EXPECT_LT(normal - 13.5 * 16, 40);
    Measured("trigger to PB1 at CK/16, cycles", normal);
    Measured("trigger to PB1 at CK/128, cycles", cycles(5));
}

// The ATtiny25/45/85's differential pair ADC2 - ADC3 with BIN and IPR, and
// the references. The data sheet: single-ended ADC = VIN * 1024 / VREF
// (the board's codes: VIN / VREF * 1023, rounded, as its inputs say);
// unipolar differential (VPOS - VNEG) * GAIN * 1024 / VREF, 0 below;
// bipolar (VPOS - VNEG) * GAIN * 512 / VREF in two's complement over 10
// bits; IPR swaps the inputs.
TEST_F(AdcTest, DifferentialPairsBipolarAndReversedAndTheReferences)
{
    struct Case {
        const char* name;
        double adc2, adc3;   // volts at the pins
        int expected[13];
        int adlarHigh;
    };
    const Case cases[] = {
        // +0.2 V: +40 and -40 (0x3D8) at gain 1 bipolar against 2.56 V
        {"ADC2 1.0 V, ADC3 0.8 V",
         1.0,
         0.8,
         {40, 0x3D8, 80, 0, 511, 0x200, 1023, 0, 201, 930, 400, 221, 0},
         0xF6},
        // -0.2 V: -40 and, swapped, +40; unipolar 0
        {"ADC2 0.8 V, ADC3 1.0 V",
         0.8,
         1.0,
         {0x3D8, 40, 0, 80, 0x200, 511, 0, 0, 160, 744, 320, 221, 0},
         0x0A},
        // +0.01 V: gain 20 gives what +0.2 V gives at gain 1
        {"ADC2 0.81 V, ADC3 0.80 V",
         0.81,
         0.80,
         {2, 0x3FE, 4, 0, 40, 0x3D8, 80, 0, 162, 753, 324, 221, 0},
         0xFF},
    };
    for (const Case& r : cases) {
        SCOPED_TRACE(r.name);
        const Row fresh(*this);
        board->Inputs().adc2 = AnalogInput{WaveShape::Dc, 0, 0, 2 * r.adc2};   // the board's divider halves them
        board->Inputs().adc3 = AnalogInput{WaveShape::Dc, 0, 0, 2 * r.adc3};
        RunProgram("adcdiff85", "attiny85", 64 + 27 * 3.4 + 40);
        for (int n = 0; n < 13; ++n) EXPECT_EQ(Ee(2 * n) | Ee(2 * n + 1) << 8, r.expected[n]) << n;
        EXPECT_EQ(Ee(26), r.adlarHigh);
        const auto bipolar = [&](int n) { return ((Ee(2 * n) | Ee(2 * n + 1) << 8) ^ 0x200) - 0x200; };
        Measured("bipolar 1x", bipolar(0));
        Measured("bipolar 1x with IPR", bipolar(1));
        Measured("bipolar 20x with IPR", bipolar(5));
    }
}

// The analog comparator follows its inputs: the pins PB0 and PB1 as 0 V or
// VCC, the bandgap, and ADC2 through the multiplexer (ACME, ADC off), with
// ACI and ANA_COMP per toggle, falling or rising edge.
TEST_F(AdcTest, ComparatorFollowsItsInputsAndInterruptsPerEdge)
{
    // 100 Hz around 1.1 V at the pin: 1.6 V in each period's first half,
    // 0.6 V in its second (board time).
    board->Inputs().adc2 = AnalogInput{WaveShape::Square, 100, 1, 2.2};
    RunProgram("acomp", "attiny13", 64 + 4 * 50 + 11 * 3.4 + 40);
    struct Row {
        const char* what;
        int at, value;
    };
    const Row rows[] = {
        {"PB0 high above PB1 low", 0, 1},
        {"PB0 low below PB1 high", 1, 0},
        {"bandgap above PB1 low", 2, 1},
        {"bandgap below PB1 high", 3, 0},
        {"ACI after a toggle", 4, 1},
        {"ACI cleared by a one", 5, 0},
        {"rising edges in 50 ms of 100 Hz", 6, 5},
        {"falling edges", 7, 5},
        {"toggles", 8, 10},
        {"ADC on: AIN1 instead of the multiplexer", 9, 0},
        {"ACD: ACO reads 0", 10, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(Ee(r.at), r.value) << r.what;
    // Each rising edge (the wave falling through 1.1 V at 5 + 10k ms) is
    // seen within the comparator's step and the handler's start.
    int seen = 0;
    double late = 0;
    for (BoardNs t : Pb0()) {
        const double after = static_cast<double>(t % (10 * kNsPerMs)) - 5.0 * kNsPerMs;
        if (after >= 0 && after < 5000) {   // the step of 2 us (board/adc.h), then the handler
            ++seen;
            late = std::max(late, after);
        }
    }
    EXPECT_EQ(seen, 5);
    Measured("ACO rising after the crossing, at most us", late / 1000);
}

// PRR's PRADC stops the ADC where it stands and takes the comparator's
// multiplexer away (the data sheet: the ADC's registers cannot be written
// while its clock is stopped; the comparator cannot use the ADC's
// multiplexer).
TEST_F(AdcTest, PradcStopsTheAdcAndTheComparatorsMultiplexer)
{
    for (const char* part : {"attiny25", "attiny45", "attiny85"}) {
        SCOPED_TRACE(part);
        const Row fresh(*this);
        board->Inputs().adc2 = AnalogInput{WaveShape::Dc, 0, 0, 1.2};   // 0.6 V at the pin
        RunProgram("prr85", part, 64 + 7 * 3.4 + 20);
        const int expected[] = {0, 0, 1, 0, 1, 1, 0};
        for (int at = 0; at < 7; ++at) EXPECT_EQ(Ee(at), expected[at]) << at;
    }
}
