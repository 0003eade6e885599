// Timer1 and the PLL of the ATtiny85 against the data sheet's timer1
// chapter: tests/chip/timer185.c and pll85.c run on the board, report
// what they read in their EEPROM and show times as pin changes on the
// trace; PB2 marks each phase. Times are compared in cycles of the
// program's clock, within 1.5 cycles (a change shows after the
// instruction it happened in).
#include "serial_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace {

class Timer1Test : public SerialTest {
protected:
    // A program of tests/chip on a fresh ATtiny85 with erased EEPROM, then
    // the supply on with RES open; runs for ms of board time.
    void RunProgram(const char* name, int fuseLow, double ms, const char* part = "attiny85")
    {
        RunChipProgram(part, std::string(KORVA_CHIP_DIR "/") + name + ".hex", fuseLow, ms);
    }
    // PBbit's changes on the trace: (board ns, level after).
    std::vector<std::pair<BoardNs, int>> Changes(int bit)
    {
        std::vector<std::pair<BoardNs, int>> out;
        int last = -1;
        for (const TraceEvent& e : board->GetTrace().Events()) {
            if (e.kind != TraceKind::Portb) continue;
            const int level = (std::strtol(e.text.c_str(), nullptr, 16) >> bit) & 1;
            if (last >= 0 && level != last) out.emplace_back(e.at, level);
            last = level;
        }
        return out;
    }
    // PBbit's changes inside phase p (between marks p and p + 1 on PB2),
    // leaving out those within margin ns of either end.
    std::vector<std::pair<BoardNs, int>> InPhase(int bit, std::size_t p, BoardNs margin = 10 * kNsPerUs)
    {
        std::vector<std::pair<BoardNs, int>> out;
        for (const auto& c : Changes(bit))
            if (c.first > marks_.at(p) + margin && c.first < marks_.at(p + 1) - margin) out.push_back(c);
        return out;
    }
    void Mark()
    {
        marks_.clear();
        for (const auto& c : Changes(2)) marks_.push_back(c.first);
    }
    // Faults other than PB1's toggles read as bytes on RXD.
    std::string OtherFaults() { return FaultsButGarbledBytes(); }
    static void Measured(const char* what, double value) { std::printf("measured: %s = %.4f\n", what, value); }

    std::vector<BoardNs> marks_;
};

constexpr int k1MHz = 0x62;    // the fresh chip: the RC oscillator, CKDIV8
constexpr int k8MHz = 0xE2;    // the RC oscillator, no CKDIV8
constexpr int k16MHz = 0xE1;   // the PLL as the system clock
constexpr double kNsPerCycle = 1000;   // at 1 MHz

// The intervals between a pin's changes from the third on, in cycles.
std::vector<double> Intervals(const std::vector<std::pair<BoardNs, int>>& changes, double nsPerCycle,
                              int level = -1)
{
    std::vector<BoardNs> at;
    for (const auto& [ns, l] : changes)
        if (level < 0 || l == level) at.push_back(ns);
    std::vector<double> out;
    for (std::size_t i = 3; i < at.size(); ++i) out.push_back(static_cast<double>(at[i] - at[i - 1]) / nsPerCycle);
    return out;
}

}  // namespace

TEST_F(Timer1Test, PrescalerCtcPwmInterruptsFlagsAndPowerReduction)
{
    // On each sibling: their timer1 is the same (the layout of their core family).
    for (const char* name : {"attiny85", "attiny45", "attiny25"}) {
        SCOPED_TRACE(name);
        const Row fresh(*this);
        RunProgram("timer185", k1MHz, 64 + 1400, name);
        Mark();
        ASSERT_EQ(marks_.size(), 28u) << board->GetTrace().Text(TraceKind::Portb).substr(0, 2000);

        // FOC1A/FOC1B: the compare output's action at once, no flag.
        EXPECT_EQ(Ee(0), 0x02);   // COM1A 11: set
        EXPECT_EQ(Ee(1), 0x00);   // 10: cleared
        EXPECT_EQ(Ee(2), 0x02);   // 01: toggled
        EXPECT_EQ(Ee(3), 0x12);   // COM1B 11 on PB4
        EXPECT_EQ(Ee(4), 0x00);

        // CS1 1..15: CK/1 .. CK/16384; CTC toggles OC1A every OCR1C + 1
        // counts (OCR1C 127 >> (CS1 - 1) up to CK/128, then 0).
        for (int cs = 1; cs <= 15; ++cs) {
            SCOPED_TRACE(cs);
            const std::vector<double> every = Intervals(InPhase(1, static_cast<std::size_t>(cs - 1)), kNsPerCycle);
            ASSERT_GE(every.size(), 4u);
            const double n = 1 << (cs - 1);
            for (double cycles : every) EXPECT_NEAR(cycles, cs <= 8 ? ((127 >> (cs - 1)) + 1) * n : n, 1.5);
            if (cs == 7) Measured("CTC OCR1C 1 toggle at CK/64 (cycles)", every[0]);
            if (cs == 15) Measured("CTC OCR1C 0 toggle at CK/16384 (cycles)", every[0]);
        }

        // PWM: OC1A set at 0, cleared as the counter leaves OCR1A: high
        // (OCR1A + 1) of (OCR1C + 1) counts; /OC1A (COM1A 01) the complement.
        struct Pwm {
            std::size_t phase;
            int pin, complement;
            double high, period;   // cycles
        };
        const Pwm pwms[] = {
            {15, 1, 0, 30 * 8, 100 * 8},    // COM1A 01
            {16, 1, -1, 70 * 8, 100 * 8},   // COM1A 11: inverted, PB0 not driven
            {17, 4, 3, 60 * 4, 200 * 4},    // OC1B, COM1B 01
        };
        for (const Pwm& p : pwms) {
            SCOPED_TRACE(p.phase + 1);
            const auto changes = InPhase(p.pin, p.phase);
            ASSERT_GE(changes.size(), 8u);
            for (std::size_t i = 2; i + 1 < changes.size(); ++i) {
                const double cycles = static_cast<double>(changes[i + 1].first - changes[i].first) / kNsPerCycle;
                EXPECT_NEAR(cycles, changes[i].second == 1 ? p.high : p.period - p.high, 1.5) << i;
            }
            const auto other = InPhase(p.complement < 0 ? 0 : p.complement, p.phase);
            if (p.complement < 0) {
                EXPECT_TRUE(other.empty());
            } else {
                ASSERT_EQ(other.size(), changes.size());
                for (std::size_t i = 0; i < other.size(); ++i) {
                    EXPECT_EQ(other[i].first, changes[i].first) << i;
                    EXPECT_EQ(other[i].second, 1 - changes[i].second) << i;
                }
            }
            const std::size_t high = changes[2].second == 1 ? 2 : 3;
            Measured("PWM high (cycles)",
                     static_cast<double>(changes[high + 1].first - changes[high].first) / kNsPerCycle);
        }
        // OCR1A 0: low all period; OCR1A = OCR1C: high all period (from the
        // first period's end on: the output starts at its last level).
        for (const auto& [phase, level] : {std::pair<std::size_t, int>{18, 0}, {19, 1}}) {
            SCOPED_TRACE(phase + 1);
            EXPECT_TRUE(InPhase(1, phase, 900 * kNsPerUs).empty());
            const auto all = InPhase(1, phase);
            EXPECT_LE(all.size(), 1u);
            if (!all.empty()) {
                EXPECT_EQ(all.back().second, level);
            }
        }

        // Interrupts: the overflow at CK/64 every 256 x 64 cycles.
        const std::vector<double> overflow = Intervals(InPhase(4, 20), kNsPerCycle);
        ASSERT_GE(overflow.size(), 2u);
        for (double cycles : overflow) EXPECT_NEAR(cycles, 256 * 64, 1.5);
        Measured("TOV1 at CK/64 (cycles)", overflow[0]);
        // CTC: compare A and B every 800 cycles, B 320 after A; no overflow
        // (the first interrupts as TIMSK is written: phase 21 set the flags).
        // PWM: the overflow too, as the counter goes from OCR1C to 0.
        for (std::size_t phase : {21u, 22u}) {
            SCOPED_TRACE(phase + 1);
            const auto a = InPhase(0, phase), b = InPhase(3, phase);
            for (const auto& changes : {a, b}) {
                const std::vector<double> every = Intervals(changes, kNsPerCycle);
                ASSERT_GE(every.size(), 10u);
                for (double cycles : every) EXPECT_NEAR(cycles, 800, 1.5);
            }
            // (The first of each came as TIMSK was written: its flag was set.)
            for (std::size_t i = 2; i + 1 < a.size(); ++i) {
                const auto next = std::find_if(b.begin(), b.end(), [&](const auto& c) { return c.first > a[i].first; });
                ASSERT_NE(next, b.end());
                EXPECT_NEAR(static_cast<double>(next->first - a[i].first) / kNsPerCycle, 40 * 8, 1.5) << i;
            }
            const std::vector<double> ovf = Intervals(InPhase(4, phase), kNsPerCycle);
            if (phase == 21) {
                EXPECT_TRUE(InPhase(4, phase).empty());
            } else {
                ASSERT_GE(ovf.size(), 10u);
                for (double cycles : ovf) EXPECT_NEAR(cycles, 800, 1.5);
            }
        }

        // TIFR: a one written clears that flag only (timer0's too).
        EXPECT_EQ(Ee(5), 0x7E);
        EXPECT_EQ(Ee(6), 0x7A);
        EXPECT_EQ(Ee(7), 0x3A);
        EXPECT_EQ(Ee(8), 0x38);

        // PRTIM1: the counter stands, reads give 0, writes are lost; then it
        // goes on where it stood.
        EXPECT_EQ(Ee(9), 0);
        EXPECT_EQ(Ee(10), 0);
        EXPECT_EQ(Ee(11), 99);
        std::vector<BoardNs> toggles;
        for (const auto& c : Changes(1))
            if (c.first > marks_[23] && c.first < marks_[26] - 50 * kNsPerUs) toggles.push_back(c.first);
        const BoardNs offNs = marks_[25] - marks_[24];
        int spanning = 0;
        for (std::size_t i = 1; i < toggles.size(); ++i) {
            const double cycles = static_cast<double>(toggles[i] - toggles[i - 1]) / kNsPerCycle;
            if (toggles[i - 1] < marks_[24] && toggles[i] > marks_[25]) {
                ++spanning;
                EXPECT_NEAR(cycles, 800 + static_cast<double>(offNs) / kNsPerCycle, 1.5);
            } else if (i > 1) {
                EXPECT_NEAR(cycles, 800, 1.5) << i;
            }
        }
        EXPECT_EQ(spanning, 1);

        // Dead times: each output of a pair rises its dead time after the
        // other fell; a pulse shorter than it is left out.
        struct Dead {
            int pin;
            double high, low;   // cycles
        };
        const Dead deads[] = {{1, 240 - 10, 560 + 10}, {0, 560 - 6, 240 + 6}, {3, 784 - 4, 16 + 4}};
        for (const Dead& d : deads) {
            SCOPED_TRACE(d.pin);
            const auto changes = InPhase(d.pin, 26);
            ASSERT_GE(changes.size(), 8u);
            for (std::size_t i = 2; i + 1 < changes.size(); ++i) {
                const double cycles = static_cast<double>(changes[i + 1].first - changes[i].first) / kNsPerCycle;
                EXPECT_NEAR(cycles, changes[i].second == 1 ? d.high : d.low, 1.5) << i;
            }
            const std::size_t high = changes[2].second == 1 ? 2 : 3;
            Measured("dead time: high (cycles)",
                     static_cast<double>(changes[high + 1].first - changes[high].first) / kNsPerCycle);
        }
        EXPECT_TRUE(InPhase(4, 26, 900 * kNsPerUs).empty());   // after its first period
        EXPECT_EQ(OtherFaults(), "");

    }
}

TEST_F(Timer1Test, PllLocksAndClocksTimer1)
{
    struct Case {
        const char* name;
        int fuseLow;
        double nsPerCycle;
        int atStart, firstWrite, lsm;   // PLLCSR
        double lockUs;                  // from PLLE to PLOCK
        double lsmUs;                   // OC1A's interval with LSM
    };
    const Case cases[] = {
        {"8 MHz", k8MHz, 125, 0x00, 0x02, 0x87, 100, 200},
        {"16 MHz PLL", k16MHz, 62.5, 0x03, 0x07, 0x07, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        RunProgram("pll85", c.fuseLow, 64 + 40);
        Mark();
        ASSERT_EQ(marks_.size(), 4u) << board->GetTrace().Text(TraceKind::Portb).substr(0, 2000);
        EXPECT_EQ(Ee(0), c.atStart);
        EXPECT_EQ(Ee(1), c.firstWrite);
        EXPECT_EQ(Ee(2), 0x07);
        EXPECT_EQ(Ee(3), c.lsm);
        // PLOCK reads 1 kLockUs after PLLE (the polling loop: a few cycles).
        const double lockUs = static_cast<double>(marks_[1] - marks_[0]) / 1e3;
        EXPECT_GE(lockUs, c.lockUs);
        EXPECT_LE(lockUs, c.lockUs + 12 * c.nsPerCycle / 1e3);
        if (c.lockUs > 0) Measured("PLOCK after PLLE (us)", lockUs);
        // PCK/64 with OCR1C 99: every 6400 cycles of the 64 MHz PLL (32 MHz with LSM).
        const std::vector<double> pck = Intervals(InPhase(1, 1), c.nsPerCycle);
        const std::vector<double> lsm = Intervals(InPhase(1, 2), c.nsPerCycle);
        ASSERT_GE(pck.size(), 5u);
        ASSERT_GE(lsm.size(), 5u);
        for (double cycles : pck) EXPECT_NEAR(cycles * c.nsPerCycle / 1e3, 100, 1.5 * c.nsPerCycle / 1e3);
        for (double cycles : lsm) EXPECT_NEAR(cycles * c.nsPerCycle / 1e3, c.lsmUs, 1.5 * c.nsPerCycle / 1e3);
        Measured("PCK/64, OCR1C 99 (us)", pck[0] * c.nsPerCycle / 1e3);
        Measured("with LSM (us)", lsm[0] * c.nsPerCycle / 1e3);
        EXPECT_EQ(OtherFaults(), "");
    }
}

// Idle keeps timer1 counting (its interrupt wakes the chip); power-down
// stops it.
TEST_F(Timer1Test, IdleKeepsItCountingPowerDownStopsIt)
{
    RunProgram("t1sleep85", k1MHz, 64 + 100);
    EXPECT_EQ(Ee(0), 5);
    const auto asleep = Changes(0);
    ASSERT_EQ(asleep.size(), 2u);
    EXPECT_NEAR(static_cast<double>(asleep[1].first - asleep[0].first) / kNsPerMs, 16, 0.1);
    EXPECT_EQ(Ee(1), Ee(2));
    EXPECT_NEAR(Ee(3), 16000 / 256, 1);
    EXPECT_EQ(OtherFaults(), "");
}
