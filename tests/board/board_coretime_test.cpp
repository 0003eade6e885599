// The core's timing where it differs from simavr's: the interrupt
// response, the returns, the start-up from reset, PRR, and what the board
// says about registers it does not model. Each program of tests/chip runs
// on the board (ATtiny13, 9.6 MHz) and reports what it counted in its EEPROM.
#include "serial_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int k96MHz = 0x7A;   // low fuse: 9.6 MHz, no CKDIV8, 64 ms start-up

class CoreTimeTest : public SerialTest {
protected:
    void RunProgram(const char* name, int fuseLow, double ms)
    {
        InstallHex((std::string(KORVA_CHIP_DIR "/") + name + ".hex").c_str());
        Fuses(fuseLow, 0xFF);
        Memory().eeprom.fill(0xFF);
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(ms);
        board->CatchUp();
    }
    // A program of tests/chip built for part.
    void RunOn(const char* part, const char* name, int fuseLow, double ms)
    {
        RunChipProgram(part, std::string(KORVA_CHIP_DIR "/") + name + ".hex", fuseLow, ms);
    }
};

// The programs built for the ATtiny13 (9.6 MHz) and the ATtiny85 (8 MHz).
struct Build {
    const char* part;
    const char* suffix;
    int fuseLow;
    double hz;
};
constexpr Build kBuilds[] = {{"attiny13", "", k96MHz, 9.6e6}, {"attiny85", "85", 0xE2, 8e6}};

TEST_F(CoreTimeTest, InterruptResponseIsFourCyclesAndOneMainInstructionRunsAfterReti)
{
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.part);
        const Row fresh(*this);
        RunOn(b.part, (std::string("irq") + b.suffix).c_str(), b.fuseLow, 64 + 22 * 3.4 + 10);
        // One INC after SEI and after each RETI: eight INCs, eight interrupts.
        EXPECT_EQ(Ee(0), 8);
        for (int i = 1; i <= 8; ++i) EXPECT_EQ(Ee(i), 1) << "interrupt " << i;
        // IN 1, ST 2, ST 2, CLR 1, SBRC 2, RETI 4, INC 1, the response 4, RJMP 2.
        for (int i = 9; i <= 15; ++i) EXPECT_EQ(Ee(i), 19) << "round " << i - 8;
        // The handler set I before its RETI: still one INC each.
        EXPECT_EQ(Ee(19), 8);
        EXPECT_EQ(Ee(20), 1);
        EXPECT_EQ(Ee(21), 1);
        // Woken from sleep the response takes 4 cycles more.
        EXPECT_EQ(Ee(17) - Ee(16), 4) << "awake " << Ee(16) << ", asleep " << Ee(17);
        EXPECT_EQ(Ee(18), 8);   // IN 1, RCALL 3, RET 4
        std::printf("measured: %s cycles per interrupt round = %d, sleep adds %d, RCALL+RET+IN = %d\n", b.part,
                    Ee(9), Ee(17) - Ee(16), Ee(18));
        EXPECT_EQ(Faults(), "");
    }
}

}  // namespace

namespace {

// The first instruction comes 14 CK + the SUT time after power-on (the
// data sheet's table of start-up times for the internal oscillators); CK
// is the oscillator's cycle as it starts, before CKDIV8 divides it, at
// reset's calibration byte (the 9.6 MHz one, 0x52: the 4.8 MHz
// oscillator runs 209/201 fast until the program loads its own).
TEST_F(CoreTimeTest, TheFirstInstructionComes14ClocksAfterTheSutTime)
{
    struct Case {
        int fuseLow;
        double sutMs;
        double oscillatorHz, clockHz;   // as it starts; the program's clock
    };
    const double rc48 = 4.8e6 * (127 + 0x52) / (127 + 0x4A);
    const Case cases[] = {
        {0x7A, 64, 9.6e6, 9.6e6}, {0x76, 4, 9.6e6, 9.6e6},   {0x72, 0, 9.6e6, 9.6e6},
        {0x6A, 64, 9.6e6, 1.2e6}, {0x7B, 64, 128e3, 128e3}, {0x79, 64, rc48, rc48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("low fuse " + std::to_string(c.fuseLow));
        const Row fresh(*this);
        // ldi r16, 1; out DDRB, r16; out PORTB, r16; rjmp .
        const std::uint8_t program[] = {0x01, 0xE0, 0x07, 0xBB, 0x08, 0xBB, 0xFF, 0xCF};
        std::copy(std::begin(program), std::end(program), Memory().flash.begin());
        Fuses(c.fuseLow, 0xFF);
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(c.sutMs + 5);
        board->CatchUp();
        BoardNs on = -1, first = -1, high = -1;
        for (const TraceEvent& e : board->GetTrace().Events()) {
            if (e.kind == TraceKind::Power && e.text == "on") on = e.at;
            if (e.kind != TraceKind::Portb || on < 0) continue;
            if (first < 0) first = e.at;   // the core's first look at the pins
            if (std::strtol(e.text.c_str(), nullptr, 16) & 1) {
                high = e.at;
                break;
            }
        }
        ASSERT_GE(on, 0);
        const BoardNs start =
            on + MsToNs(c.sutMs) + PeriodsToNs(14, std::llround(c.oscillatorHz));
        EXPECT_EQ(first, start);
        EXPECT_EQ(high, start + PeriodsToNs(3, std::llround(c.clockHz)));   // LDI, OUT, OUT
        std::printf("measured: low fuse %02X: first instruction %.6f ms after power-on\n", c.fuseLow,
                    NsToMs(first - on));
        EXPECT_EQ(Faults(), "");
    }
}

}  // namespace

namespace {

// PRTIM0 stops timer0 (tests/chip/prr.c; PRR of the ATtiny13A at 0x25,
// of the ATtiny25/45/85 at 0x20): while it is set the counter stands, no
// match toggles OC0A, no flag is set, writes to its registers are lost;
// cleared, the timer goes on as before.
TEST_F(CoreTimeTest, Prtim0StopsTimer0AndItsRegistersUntilCleared)
{
    for (const Build& c : kBuilds) {
        SCOPED_TRACE(c.part);
        const Row fresh(*this);
        const double cycleMs = 1e3 / c.hz;
        // The program (119200 cycles), then six EEPROM writes.
        // prr.c, built for the ATtiny85 as prtim085 (prr85 is the ADC's).
        const std::string program = *c.suffix ? std::string("prtim0") + c.suffix : "prr";
        RunOn(c.part, program.c_str(), c.fuseLow, 64 + 130000 * cycleMs + 6 * 3.4 + 5);
        EXPECT_EQ(Ee(0), 0);    // the counter stood
        EXPECT_EQ(Ee(1), 0);    // no match, no overflow
        EXPECT_EQ(Ee(2), 0);    // TCNT0 kept
        EXPECT_EQ(Ee(3), 99);   // OCR0A kept
        EXPECT_EQ(Ee(4), 2);    // TCCR0B kept: CK/8
        EXPECT_EQ(Ee(5), 1);    // matches again once switched on
        // OC0A every (1 + 99) * 8 cycles before and after, one pause between.
        std::vector<double> at;
        int last = -1;
        for (const TraceEvent& e : board->GetTrace().Events()) {
            if (e.kind != TraceKind::Portb) continue;
            const int pb0 = std::strtol(e.text.c_str(), nullptr, 16) & 1;
            if (last >= 0 && pb0 != last) at.push_back(e.Ms());
            last = pb0;
        }
        ASSERT_GE(at.size(), 20u);
        int pauses = 0;
        for (std::size_t i = 1; i < at.size(); ++i) {
            const double d = at[i] - at[i - 1];
            if (d > 10) {
                ++pauses;
                std::printf("measured: %s OC0A paused %.4f ms\n", c.part, d);
            } else {
                EXPECT_NEAR(d, 800 * cycleMs, 1.5 * cycleMs) << i;
            }
        }
        EXPECT_EQ(pauses, 1);
        EXPECT_EQ(Faults(), "");
    }
}

}  // namespace

namespace {

// A register the board does not model is told once a start, however often
// the program touches it: one trace line (kind model) per register.
TEST_F(CoreTimeTest, WhatIsNotModelledIsToldOnceEachStart)
{
    RunProgram("unmodelled", k96MHz, 64 + 10);
    EXPECT_EQ(Ee(0), 2);
    const std::string told = "debugWIRE's data register DWDR is not modelled\n"
                             "timer0's prescaler reset and halt (TSM, PSR10 in GTCCR) are not modelled";
    const auto texts = [this] {
        std::string out;
        for (const TraceEvent& e : board->GetTrace().Models()) out += (out.empty() ? "" : "\n") + e.text;
        return out;
    };
    EXPECT_EQ(texts(), told);
    const std::string line = Trace::Line(board->GetTrace().Models().front());
    EXPECT_NE(line.find(" model debugWIRE's"), std::string::npos) << line;
    EXPECT_EQ(board->GetTrace().Models().front().shown, "Das debugWIRE-Datenregister DWDR wird nicht nachgebildet");
    // The next start tells it again.
    SetRts(0);
    Delay(50);
    SetRts(1);
    Delay(64 + 10);
    board->CatchUp();
    EXPECT_EQ(texts(), told + "\n" + told);
    EXPECT_EQ(Faults(), "");
}

}  // namespace

namespace {

// A pin change wakes the chip (tests/chip/wake.c): from power-down after
// the oscillator's start-up (6 CK), from idle at once; then the response
// (4 + 4 from sleep), the vector's RJMP (2) and the handler's SBI (2).
TEST_F(CoreTimeTest, WakingFromPowerDownAddsTheOscillatorsStartUp)
{
    struct Case {
        int fuseLow;
        double cycleNs;
        BoardNs powerDown, idle;   // from PB3's change to PB0's
    };
    const Case cases[] = {
        {k96MHz, 1e9 / 9.6e6, 18, 12},
        {0x6A, 1e9 / 1.2e6, 1 + 12, 12},   // CKDIV8: 6 CK of 9.6 MHz within one CPU cycle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("low fuse " + std::to_string(c.fuseLow));
        const Row fresh(*this);
        RunProgram("wake", c.fuseLow, 70);
        board->Inputs().pb3 = true;
        Delay(1);
        board->CatchUp();
        board->Inputs().pb3 = false;
        Delay(1);
        board->CatchUp();
        std::vector<std::pair<BoardNs, int>> lines;   // PB3, PB0 after each change
        for (const TraceEvent& e : board->GetTrace().Events())
            if (e.kind == TraceKind::Portb) lines.emplace_back(e.at, std::strtol(e.text.c_str(), nullptr, 16));
        std::vector<BoardNs> pb3, pb0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const int changed = lines[i].second ^ lines[i - 1].second;
            if (changed & 0x08) pb3.push_back(lines[i].first);
            if ((changed & 0x01) && (lines[i].second & 1)) pb0.push_back(lines[i].first);
        }
        ASSERT_EQ(pb3.size(), 2u);
        ASSERT_EQ(pb0.size(), 2u);
        EXPECT_NEAR(static_cast<double>(pb0[0] - pb3[0]), c.powerDown * c.cycleNs, 1) << "power-down";
        EXPECT_NEAR(static_cast<double>(pb0[1] - pb3[1]), c.idle * c.cycleNs, 1) << "idle";
        std::printf("measured: low fuse %02X: wake-up to the handler's SBI: %.1f cycles from power-down, %.1f from idle\n",
                    c.fuseLow, (pb0[0] - pb3[0]) / c.cycleNs, (pb0[1] - pb3[1]) / c.cycleNs);
        EXPECT_EQ(Faults(), "");
    }
}

}  // namespace
