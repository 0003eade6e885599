// The chip against its data sheet: each program of tests/chip runs on the
// board at the clock its fuses select, reports what it read in its EEPROM
// and shows times as changes of PB0 on the trace. Times are compared with
// the data sheet's figures computed from the cycles the program counts.
#include "serial_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int k96MHz = 0x7A;    // low fuse: 9.6 MHz, no CKDIV8, 64 ms start-up
constexpr int k12MHz = 0x6A;    // 9.6 MHz / 8 (the fresh chip)
constexpr int k128kHz = 0x7B;   // the 128 kHz oscillator

class DatasheetTest : public SerialTest {
protected:
    // A program of tests/chip on a fresh chip with erased EEPROM, then the
    // supply on with RES open; runs for ms of board time.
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
    // PB0's changes on the trace (ms); with its level after each in levels.
    std::vector<double> Pb0(std::vector<int>* levels = nullptr)
    {
        std::vector<double> at;
        int last = -1;
        for (const TraceEvent& e : board->GetTrace().Events()) {
            if (e.kind != TraceKind::Portb) continue;
            const int pb0 = std::strtol(e.text.c_str(), nullptr, 16) & 1;
            if (last >= 0 && pb0 != last) {
                at.push_back(e.Ms());
                if (levels) levels->push_back(pb0);
            }
            last = pb0;
        }
        return at;
    }
    static void Measured(const char* what, double value) { std::printf("measured: %s = %.4f\n", what, value); }
};

TEST_F(DatasheetTest, PinChangeInterruptOncePerChangeOfAnEnabledPin)
{
    RunProgram("pcint", k96MHz, 0);
    // Looked at every 0.1 ms, as a waiting read does.
    for (int i = 0; i < 2000; ++i) {
        Delay(0.1);
        board->CatchUp();
    }
    EXPECT_EQ(Ee(0), 0);   // outputs differing from their switches: no change, no interrupt
    EXPECT_EQ(Ee(1), 5);   // five changes of PB3
    EXPECT_EQ(Faults(), "");
}

TEST_F(DatasheetTest, OsccalHasSevenBitsTheDatasheetsRangeAndThe96MHzByteAtReset)
{
    struct Case {
        const char* name;
        int fuseLow;
        double ms;          // an interval at the factory byte: 96006 cycles
        double lo, hi;      // the clock at OSCCAL 0x00 and 0x7F as a share of it
    };
    const Case cases[] = {
        {"9.6 MHz", k96MHz, 96004 / 9.6e3, 127.0 / 209, 254.0 / 209},
        {"128 kHz (not trimmed)", k128kHz, 96004 / 128.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        RunProgram("osccal", c.fuseLow, 100 + 16 * c.ms * 2.2);
        EXPECT_EQ(Ee(0), 0x52);   // the 9.6 MHz calibration byte, whatever the clock
        EXPECT_EQ(Ee(1), 0x7F);   // 0xFF written: bit 7 reads 0
        const std::vector<double> at = Pb0();
        // 15 toggles (PB0 was low already, DTR is off): intervals 0..4 at
        // OSCCAL 0x00, 5..9 at 0x7F, 10..13 at 0x52 (reset's byte).
        ASSERT_GE(at.size(), 15u);
        const auto interval = [&](std::size_t i) { return at[i + 1] - at[i]; };
        // Tolerance: 20 cycles of 96000 (the code between two toggles
        // differs where a group ends).
        for (std::size_t i = 10; i <= 13; ++i) EXPECT_NEAR(interval(i) / c.ms, 1.0, 2e-4) << i;
        for (std::size_t i = 0; i <= 4; ++i) EXPECT_NEAR(interval(13) / interval(i) / c.lo, 1.0, 2e-4) << i;
        for (std::size_t i = 5; i <= 9; ++i) EXPECT_NEAR(interval(13) / interval(i) / c.hi, 1.0, 2e-4) << i;
        if (c.fuseLow == k96MHz) {
            // The data sheet's range: 0x00 gives 50-100 % of the nominal clock, 0x7F 100-200 %.
            const double lo = interval(13) / interval(3), hi = interval(13) / interval(8);
            EXPECT_GE(lo, 0.5);
            EXPECT_LE(lo, 1.0);
            EXPECT_GE(hi, 1.0);
            EXPECT_LE(hi, 2.0);
            Measured("OSCCAL 0x00 share", lo);
            Measured("OSCCAL 0x7F share", hi);
        } else {
            Measured("128 kHz interval ms", interval(3));
        }
        EXPECT_EQ(Faults(), "");
    }
}

TEST_F(DatasheetTest, McusrTellsPowerOnFromExternalReset)
{
    RunProgram("mcusr", k96MHz, 150);
    board->SetResetJumper(ResetJumper::Gnd);   // RES low while powered: an external reset
    Delay(50);
    board->SetResetJumper(ResetJumper::Open);
    Delay(150);
    SetRts(0);                                  // off and on: a power-on reset
    Delay(100);
    SetRts(1);
    Delay(150);
    board->CatchUp();
    EXPECT_EQ(Ee(0), 2);      // three starts, counted from 0xFF
    EXPECT_EQ(Ee(1), 0x01);   // PORF
    EXPECT_EQ(Ee(2), 0x02);   // EXTRF
    EXPECT_EQ(Ee(3), 0x01);   // PORF
}

TEST_F(DatasheetTest, ClkprDividesTheClockOnlyInItsTimedSequence)
{
    RunProgram("clkpr", k12MHz, 64 + 4 * 10.1 + 12 * 1.3 + 20);
    EXPECT_EQ(Ee(0), 3);   // CKDIV8 programmed: divide by 8
    EXPECT_EQ(Ee(1), 0);   // the late write was ignored
    const std::vector<double> at = Pb0();
    ASSERT_GE(at.size(), 16u);
    const double cycles = 12004;   // Wait4(3000) and the loop around it
    // Intervals 0..2 at 1.2 MHz; from 4 on at 9.6 MHz: neither the write
    // without CLKPCE nor the one 6 cycles after it changed the clock.
    // Tolerance: 20 cycles (the code between two toggles differs where a
    // group ends).
    for (std::size_t i = 0; i <= 2; ++i) EXPECT_NEAR(at[i + 1] - at[i], cycles / 1.2e3, 20 / 1.2e3) << i;
    for (std::size_t i = 4; i <= 14; ++i) EXPECT_NEAR(at[i + 1] - at[i], cycles / 9.6e3, 20 / 9.6e3) << i;
    Measured("CLKPR interval at 1.2 MHz ms", at[1] - at[0]);
    Measured("CLKPR interval after the sequence ms", at[5] - at[4]);
    EXPECT_EQ(Faults(), "");
}

TEST_F(DatasheetTest, InstructionsTheChipLacksAreNotExecuted)
{
    RunProgram("mul", k96MHz, 100);
    EXPECT_EQ(Ee(0), 0x42);   // r0 unchanged: no 3 x 5
    EXPECT_EQ(board->Runner()->What(), ChipRun::Running);
    EXPECT_NE(Faults().find("instruction 9F01 at 0x"), std::string::npos) << Faults();
    EXPECT_NE(Faults().find("does not exist on the ATtiny13: not executed"), std::string::npos);
}

TEST_F(DatasheetTest, EepromWritesTakeTheirTimesInEachMode)
{
    RunProgram("eeprom", k96MHz, 100);
    std::vector<int> levels;
    const std::vector<double> at = Pb0(&levels);
    // A pulse per write, from the write's start to EEPE reading 0.
    std::vector<double> pulses;
    for (std::size_t i = 0; i + 1 < at.size(); ++i)
        if (levels[i] == 1) pulses.push_back(at[i + 1] - at[i]);
    ASSERT_EQ(pulses.size(), 5u);
    const double expected[] = {3.4, 1.8, 1.8, 3.4, 1.8};   // erase+write, erase, write, erase+write, write
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(pulses[i], expected[i], 0.005) << i;
    Measured("EEPROM erase+write ms", pulses[0]);
    Measured("EEPROM erase only ms", pulses[1]);
    Measured("EEPROM write only ms", pulses[2]);
    EXPECT_EQ(Ee(8), 0x0F);   // erased, then 0x0F written into 0xFF
    EXPECT_EQ(Ee(9), 0x24);   // 0xA5 & 0x3C: writing only clears bits
    EXPECT_EQ(Ee(10), 0x77);
    EXPECT_EQ(Ee(11), 0);     // EE_RDY waits for the write's end
    EXPECT_EQ(Ee(12), 1);     // and then interrupts
    EXPECT_EQ(Faults(), "");
}

TEST_F(DatasheetTest, StackPointerAndProgramCounterWrapAsOnTheChip)
{
    RunProgram("stack", k96MHz, 150);
    EXPECT_EQ(Ee(0), 1);      // started twice: the return into 0xFFFF ran on round to 0
    EXPECT_EQ(Ee(1), 0xAB);   // the push at SP 0x00 stored into r0
    EXPECT_EQ(Ee(2), 0xFF);   // and left SP at 0xFF
    EXPECT_EQ(board->Runner()->What(), ChipRun::Running);
    EXPECT_EQ(Faults(), "");
}

}  // namespace

namespace {

// The changes of PBbit as (ms, level after).
std::vector<std::pair<double, int>> Changes(const Trace& trace, int bit)
{
    std::vector<std::pair<double, int>> out;
    int last = -1;
    for (const TraceEvent& e : trace.Events()) {
        if (e.kind != TraceKind::Portb) continue;
        const int level = (std::strtol(e.text.c_str(), nullptr, 16) >> bit) & 1;
        if (last >= 0 && level != last) out.emplace_back(e.Ms(), level);
        last = level;
    }
    return out;
}

// PINB |= _BV(PB0) (SBI) toggles PB0 alone, CBI on PINB changes nothing,
// OUT toggles every pin written as one.
TEST_F(DatasheetTest, SbiOnPinbTogglesItsOwnPinOnly)
{
    RunProgram("pinb", k96MHz, 100);
    EXPECT_EQ(Ee(0), 0x19);
    EXPECT_EQ(Ee(1), 0x19);
    EXPECT_EQ(Ee(2), 0x01);
    EXPECT_EQ(Faults(), "");
}

// IN right after OUT reads the pin's old level (the synchronizer), one
// cycle later the new; DIDR0 makes its pin read 0.
TEST_F(DatasheetTest, PinbReadsThroughTheSynchronizerAndDidr0)
{
    RunProgram("pinread", k96MHz, 100);
    EXPECT_EQ(Ee(0), 0);
    EXPECT_EQ(Ee(1), 1);
    EXPECT_EQ(Ee(2), 0);
    EXPECT_EQ(Ee(3), 1);
    EXPECT_EQ(Faults(), "");
}

// Timer0 on T0 (PB2): rising edges with CS0 7, falling with 6, of the
// program's own output and of the level applied from outside (TXD).
TEST_F(DatasheetTest, Timer0CountsTheEdgesOnT0)
{
    RunProgram("t0count", k96MHz, 80);   // counting from outside from about 71 ms on
    for (int i = 0; i < 4; ++i) {
        SetTxd(1);   // break: PB2 high
        Delay(2);
        SetTxd(0);
        Delay(2);
    }
    Delay(100);
    board->CatchUp();
    EXPECT_EQ(Ee(0), 5);
    EXPECT_EQ(Ee(1), 3);
    EXPECT_EQ(Ee(2), 4);
    EXPECT_EQ(Faults(), "");
}

// ADC noise reduction with the ADC on starts a conversion; its interrupt
// wakes the chip, each of three times.
TEST_F(DatasheetTest, AdcNoiseReductionSleepConvertsAndWakes)
{
    RunProgram("adcsleep", k96MHz, 100);
    EXPECT_EQ(Ee(0), 3);
    EXPECT_NE(Ee(1), 0xFF);   // a result was read after the last wake-up
    EXPECT_EQ(Faults(), "");
}

TEST_F(DatasheetTest, Timer0ModesAndCompareOutputs)
{
    RunProgram("timer0", k96MHz, 64 + 8 * 22 + 40);
    const Trace& trace = board->GetTrace();
    const auto marks = Changes(trace, 4);
    ASSERT_EQ(marks.size(), 8u);   // the start of each of the seven phases, and the end
    struct Case {
        const char* name;
        int phase, pin;
        double cycles;   // between two changes of the pin (the data sheet's formula)
        int level;       // only changes to this level count (-1: all)
    };
    const Case cases[] = {
        {"CTC, COM0A toggle: f = clk / (2 N (1 + OCR0A))", 1, 0, 8.0 * 100, -1},
        {"normal, COM0A toggle: every 256 counts", 2, 0, 8.0 * 256, -1},
        {"phase-correct PWM: overflow every 510 counts", 3, 3, 8.0 * 510, -1},
        {"phase-correct PWM to OCR0A, COM0A toggle: 2 OCR0A counts", 4, 0, 8.0 * 2 * 100, -1},
        {"fast PWM to OCR0A, COM0A toggle: 1 + OCR0A counts", 5, 0, 8.0 * 100, -1},
        {"CTC, COM0B toggle on PB1", 6, 1, 8.0 * 100, -1},
        {"fast PWM, OC0B non-inverting: period 256 counts", 7, 1, 64.0 * 256, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double from = marks[static_cast<std::size_t>(c.phase - 1)].first;
        const double to = marks[static_cast<std::size_t>(c.phase)].first;
        std::vector<double> at;
        for (const auto& [ms, level] : Changes(trace, c.pin))
            if (ms > from && ms < to && (c.level < 0 || level == c.level)) at.push_back(ms);
        ASSERT_GE(at.size(), 6u);
        // From the third change on: the mode has settled.
        for (std::size_t i = 3; i < at.size(); ++i)
            EXPECT_NEAR(at[i] - at[i - 1], c.cycles / 9.6e3, 1.5 / 9.6e3) << i;
        Measured(c.name, at[4] - at[3]);
    }
    // Fast PWM, OCR0B 0x40: high for OCR0B + 1 counts.
    std::vector<std::pair<double, int>> pb1;
    for (const auto& ch : Changes(trace, 1))
        if (ch.first > marks[6].first && ch.first < marks[7].first) pb1.push_back(ch);
    ASSERT_GE(pb1.size(), 6u);
    for (std::size_t i = 2; i + 1 < pb1.size(); ++i)
        if (pb1[i].second == 1) {
            EXPECT_NEAR(pb1[i + 1].first - pb1[i].first, 64.0 * 65 / 9.6e3, 1.5 / 9.6e3) << i;
        }
    // Phase-correct: TCNT0 reaches 0xFF and counts down again.
    EXPECT_EQ(Ee(0), 0xFF);
    EXPECT_GT(Ee(1), 10);
}

}  // namespace

namespace {

TEST_F(DatasheetTest, PowerDownStopsTimer0OnlyAPinChangeWakes)
{
    RunProgram("powerdown", k96MHz, 564);   // 500 ms of power-down
    board->Inputs().pb3 = true;            // the switch wakes it
    Delay(300);
    board->CatchUp();
    EXPECT_EQ(Ee(0), 0);   // no overflow in 500 ms of power-down
    // Idle: the timer runs and wakes the chip (8 sleeps of at most 27.3 ms
    // each, then 12 ms): one overflow per sleep.
    EXPECT_EQ(Ee(1), 8);
    EXPECT_EQ(Faults(), "");
}

}  // namespace

namespace {

TEST_F(DatasheetTest, Int0LevelRepeatsAndAFlagGivesOneInterrupt)
{
    RunProgram("int0", k96MHz, 150);
    EXPECT_EQ(Ee(0), 10);   // low level: again and again until the handler ends it
    EXPECT_EQ(Ee(1), 1);    // the flag set while INT0 was off: one interrupt
    EXPECT_EQ(Ee(2), 4);    // any change: one per change
}

}  // namespace

namespace {

TEST_F(DatasheetTest, WatchdogInterruptsEveryPeriodAndResetsAtItsPeriod)
{
    RunProgram("wdt", k96MHz, 64 + 120 + 128 + 64 + 40 + 64 + 100);
    EXPECT_EQ(Ee(0), 2);      // three starts
    EXPECT_EQ(Ee(1), 0x01);   // PORF
    EXPECT_EQ(Ee(2), 0x08);   // WDRF
    EXPECT_EQ(Ee(3), 0x08);   // WDRF again
    EXPECT_EQ(Ee(8), 6);      // 100 ms of 16 ms periods
    EXPECT_EQ(Ee(9) & 0x08, 0x08);   // WDE held by WDRF
    EXPECT_EQ(Ee(10), 0);
    // PB0 high as reset mode starts; the reset 128 ms later (2048 << 3
    // cycles of 128 kHz), the program again after the time-out of 14 CK +
    // 64 ms.
    const std::vector<double> pb0 = Pb0();
    ASSERT_FALSE(pb0.empty());
    std::vector<double> resets, runs;
    for (const TraceEvent& e : board->GetTrace().Events()) {
        if (e.kind != TraceKind::Chip) continue;
        if (e.text.rfind("watchdog reset", 0) == 0) resets.push_back(e.Ms());
        if (e.text.rfind("run from", 0) == 0) runs.push_back(e.Ms());
    }
    ASSERT_EQ(resets.size(), 2u);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NEAR(resets[0] - pb0[0], 128.0, 0.01);
    EXPECT_NEAR(runs[1] - resets[0], 64.0 + 14 / 9.6e3, 0.001);
    EXPECT_NEAR(resets[1] - runs[1], 16.0, 0.01);   // WDP 0 after the reset
    Measured("watchdog reset after ms", resets[0] - pb0[0]);
    Measured("reset time-out ms", runs[1] - resets[0]);
    Measured("watchdog after its reset ms", resets[1] - runs[1]);
}

}  // namespace
