// The parts the socket takes (parts/part.h) on the board: each answers the
// ISP instructions as its data sheet says, keeps its part in the state file,
// and the ATtiny25/45/85 run a program built for them at their clock.
#include "board/avr_core.h"
#include "board/state_file.h"
#include "serial_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

std::string Hex3(const std::array<std::uint8_t, 3>& b)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", b[0], b[1], b[2]);
    return text;
}

}  // namespace

TEST_F(BoardTest, EachPartAnswersItsInstructions)
{
    for (const Part& part : Parts()) {
        SCOPED_TRACE(part.name);
        const Row fresh(*this);
        board->RequirePart(part);
        PowerUp();
        ASSERT_EQ(Enable(), 0x53);
        const std::array<std::uint8_t, 3> signature{static_cast<std::uint8_t>(Send(0x30, 0, 0, 0)),
                                                    static_cast<std::uint8_t>(Send(0x30, 0, 1, 0)),
                                                    static_cast<std::uint8_t>(Send(0x30, 0, 2, 0))};
        EXPECT_EQ(Hex3(signature), Hex3(part.signature));
        EXPECT_EQ(Send(0x38, 0, 0, 0), part.freshCalibration[0]);
        EXPECT_EQ(Send(0x50, 0, 0, 0), part.freshFuses[0]);
        EXPECT_EQ(Send(0x58, 8, 0, 0), part.freshFuses[1]);

        // The last page: every address bit the part has.
        const int base = (part.FlashPages() - 1) * part.PageWords();
        for (int w = 0; w < part.PageWords(); ++w) {
            Send(0x40, 0, w, 0x10 + w);
            Send(0x48, 0, w, 0x80 + w);
        }
        Send(0x4C, base >> 8, base & 0xFF, 0);
        Delay(part.flashWriteMs + 0.1);
        for (int w = 0; w < part.PageWords(); ++w) {
            EXPECT_EQ(Send(0x20, (base + w) >> 8, (base + w) & 0xFF, 0), 0x10 + w) << w;
            EXPECT_EQ(Send(0x28, (base + w) >> 8, (base + w) & 0xFF, 0), 0x80 + w) << w;
        }
        const ChipMemory& mem = board->GetChip().Memory();
        EXPECT_EQ(mem.flash.size(), static_cast<std::size_t>(part.flashBytes));
        EXPECT_EQ(mem.flash.back(), 0x80 + part.PageWords() - 1);
        EXPECT_EQ(mem.flash[mem.flash.size() - static_cast<std::size_t>(part.flashPageBytes) - 1], 0xFF);

        // The last EEPROM byte (address bit 8 in the second byte on the ATtiny85).
        const int last = part.eepromBytes - 1;
        Send(0xC0, last >> 8, last & 0xFF, 0x5A);
        Delay(part.eepromWriteMs + 0.1);
        EXPECT_EQ(Send(0xA0, last >> 8, last & 0xFF, 0), 0x5A);
        EXPECT_EQ(mem.eeprom.size(), static_cast<std::size_t>(part.eepromBytes));
        EXPECT_EQ(mem.eeprom.back(), 0x5A);
        ASSERT_EQ(Faults(), "");

        // The extended fuse where the part has one: SELFPRGEN, the other bits read 1.
        if (part.fuseBytes == 3) {
            EXPECT_EQ(Send(0x50, 0x08, 0, 0), 0xFF);
            Send(0xAC, 0xA4, 0, 0x00);
            Delay(part.fuseWriteMs + 0.1);
            EXPECT_EQ(Send(0x50, 0x08, 0, 0), 0xFE);
            EXPECT_EQ(mem.fuseExtended, 0xFE);
            EXPECT_EQ(Faults(), "");
        } else {
            Send(0x50, 0x08, 0, 0);   // no such instruction on the ATtiny13
            EXPECT_NE(Faults().find("instruction out of sync: 50 08 00 00"), std::string::npos) << Faults();
        }

        // The chip erase is self-timed as the table says: an instruction in it is refused.
        Send(0xAC, 0x80, 0, 0);
        Send(0xC0, 0, 0, 0x11);
        char busy[64];
        std::snprintf(busy, sizeof busy, "ms into a %.1f ms chip erase, not carried out", part.eraseMs);
        EXPECT_NE(Faults().find(busy), std::string::npos) << Faults();
    }
}

namespace {

class PartsStateTest : public StateFolderTest {
protected:
    void TearDown() override
    {
        StateFolderTest::TearDown();
        unsetenv("KORVANO_BOARD_CHIP");
        setenv("KORVANO_BOARD_STATE", "", 1);
    }
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string Read()
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // A board configured from the environment with KORVANO_BOARD_CHIP (none:
    // unset) on the state file; the open error, empty when a port opened.
    std::string Configured(const char* chip, std::unique_ptr<VirtualBoard>& made)
    {
        if (chip)
            setenv("KORVANO_BOARD_CHIP", chip, 1);
        else
            unsetenv("KORVANO_BOARD_CHIP");
        setenv("KORVANO_BOARD_STATE", path.c_str(), 1);
        made = std::make_unique<VirtualBoard>(clock);
        ConfigureFromEnvironment(*made);
        OpenError error;
        auto port = BoardOpener(*made)("virtual", error);
        return port ? std::string() : error.text;
    }
};

}  // namespace

TEST_F(PartsStateTest, EachPartRoundTripsWithItsPartLine)
{
    for (const Part& part : Parts()) {
        SCOPED_TRACE(part.name);
        ChipMemory m(part);
        m.flash.back() = 0x12;
        m.eeprom.back() = 0x34;
        m.fuseLow = 0x55;
        if (part.fuseBytes == 3) m.fuseExtended = 0xFE;
        const std::string text = FormatState(m);
        // An ATtiny13's file is as it always was: no part line.
        EXPECT_EQ(text.find("\npart " + std::string(part.id) + "\n") != std::string::npos, &part != &Attiny13());
        ChipMemory back;
        std::string why;
        ASSERT_EQ(ParseState(text, back, why), StateLoad::Loaded) << why;
        EXPECT_TRUE(back == m);
        EXPECT_EQ(&back.GetPart(), &part);
    }
}

TEST_F(PartsStateTest, AWrongOrUnknownPartIsRefused)
{
    ChipMemory t85(*PartByName("attiny85"));
    t85.signature = {0x1E, 0x90, 0x07};   // an ATtiny13's signature in an ATtiny85's file
    std::string text = FormatState(t85);
    ChipMemory m;
    std::string why;
    EXPECT_EQ(ParseState(text, m, why), StateLoad::Refused);
    EXPECT_EQ(why, "holds a chip with signature 1E 90 07, not an ATtiny85 (1E 93 0B)");
    text = FormatState(ChipMemory(*PartByName("attiny85")));
    text.replace(text.find("attiny85"), 8, "attiny95");
    EXPECT_EQ(ParseState(text, m, why), StateLoad::Refused);
    EXPECT_EQ(why, "holds an unknown part (attiny95)");
    EXPECT_TRUE(m == ChipMemory());   // untouched
}

TEST_F(PartsStateTest, KorvanoBoardChipAndTheFilesPart)
{
    std::unique_ptr<VirtualBoard> made;
    // No file: a fresh chip of the part named, saved with its part.
    EXPECT_EQ(Configured("attiny85", made), "");
    EXPECT_EQ(made->GetChip().GetPart().name, "ATtiny85");
    std::string refused;
    ASSERT_TRUE(made->NewChip(refused)) << refused;
    EXPECT_NE(Read().find("\npart attiny85\n"), std::string::npos);
    made.reset();
    // Unset: the file's part is the chip in the socket.
    EXPECT_EQ(Configured(nullptr, made), "");
    EXPECT_EQ(made->GetChip().GetPart().name, "ATtiny85");
    EXPECT_EQ(made->GetChip().Memory(), ChipMemory(*PartByName("attiny85")));
    made.reset();
    // Another part named: refused, the file kept as it was.
    const std::string before = Read();
    EXPECT_EQ(Configured("attiny13", made),
              "board state file " + path + " holds an ATtiny85, but KORVANO_BOARD_CHIP=attiny13 names another "
              "chip; left unchanged: set KORVANO_BOARD_CHIP=attiny85 (or unset it), or name another file in "
              "KORVANO_BOARD_STATE");
    EXPECT_EQ(Read(), before);
    made.reset();
    // Another program put an ATtiny13 into the file while no port was open:
    // the next opening on the ATtiny85's board is refused too.
    EXPECT_EQ(Configured("attiny85", made), "");
    Write(FormatState(ChipMemory()));
    OpenError error;
    EXPECT_EQ(BoardOpener(*made)("virtual", error), nullptr);
    EXPECT_NE(error.text.find("holds an ATtiny13, but KORVANO_BOARD_CHIP=attiny85"), std::string::npos) << error.text;
    EXPECT_EQ(made->GetChip().GetPart().name, "ATtiny85");
    made.reset();
    // A bad value: the board does not attach, the error names the variable
    // and every id of the table.
    for (const char* bad : {"attiny84", "ATtiny85", "t85", " attiny85"}) {
        SCOPED_TRACE(bad);
        const std::string error = Configured(bad, made);
        EXPECT_EQ(error.rfind(std::string("KORVANO_BOARD_CHIP=") + bad + ": use attiny13, ", 0), 0u) << error;
        for (const Part& part : Parts()) EXPECT_NE(error.find(" " + std::string(part.id)), std::string::npos) << error;
        EXPECT_NE(error.find(" or " + std::string(Parts().back().id)), std::string::npos) << error;
        made.reset();
    }
}

TEST_F(PartsStateTest, AnAttiny13FileWithoutPartLineStillLoads)
{
    // A file as every earlier version wrote it (no part line).
    ChipMemory old;
    old.flash[5] = 0x42;
    Write(FormatState(old));
    ASSERT_EQ(Read().find("part "), std::string::npos);
    std::unique_ptr<VirtualBoard> made;
    EXPECT_EQ(Configured(nullptr, made), "");
    EXPECT_TRUE(made->GetChip().Memory() == old);
    made.reset();
    EXPECT_EQ(Configured("attiny13", made), "");
    EXPECT_TRUE(made->GetChip().Memory() == old);
    made.reset();
    EXPECT_NE(Configured("attiny45", made).find("holds an ATtiny13, but KORVANO_BOARD_CHIP=attiny45"),
              std::string::npos);
}

namespace {

// The ATtiny25/45/85 running tests/chip/toggle85: PB0 toggles every 8000
// cycles of the clock the fuses select.
class SiblingRunTest : public SerialTest {
protected:
    // PB0's changes on the trace, in board ns.
    std::vector<BoardNs> Pb0Changes()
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
};

}  // namespace

TEST_F(SiblingRunTest, AProgramForTheAttiny85RunsAtItsClock)
{
    struct Case {
        const char* part;
        int low;
        BoardNs every;   // 8000 cycles
        const char* start;
    };
    const Case cases[] = {
        {"attiny85", 0x62, 8000 * kNsPerUs, "run from 0x0000 at 1.000 MHz (low fuse 62, OSCCAL 62)"},   // fresh: 8 MHz / 8
        {"attiny85", 0xE2, 1000 * kNsPerUs, "run from 0x0000 at 8.000 MHz (low fuse E2, OSCCAL 62)"},
        {"attiny85", 0xE1, 500 * kNsPerUs, "run from 0x0000 at 16.000 MHz (low fuse E1, OSCCAL 62)"},   // PLL
        {"attiny45", 0xE2, 1000 * kNsPerUs, "run from 0x0000 at 8.000 MHz (low fuse E2, OSCCAL 62)"},
        {"attiny25", 0xE2, 1000 * kNsPerUs, "run from 0x0000 at 8.000 MHz (low fuse E2, OSCCAL 62)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part << " low fuse " << std::hex << c.low);
        const Row fresh(*this);
        const Part& part = *PartByName(c.part);
        board->RequirePart(part);
        const HexLoadResult r = LoadHexFile(KORVA_CHIP_DIR "/toggle85.hex", nullptr);
        ASSERT_TRUE(r.ok) << r.error << r.problem;
        std::copy(FlashImage, FlashImage + HighestAddress + 1, Memory().flash.begin());
        Memory().fuseLow = static_cast<std::uint8_t>(c.low);
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(100);
        board->CatchUp();
        EXPECT_NE(ChipTrace().find(c.start), std::string::npos) << ChipTrace();
        EXPECT_EQ(Memory().eeprom[0], part.freshCalibration[0]);   // OSCCAL at reset
        EXPECT_EQ(Memory().eeprom.back(), 0xA5);                    // EEARH on the ATtiny85
        const std::vector<BoardNs> at = Pb0Changes();
        ASSERT_GE(at.size(), 5u) << board->GetTrace().Text(TraceKind::Portb).substr(0, 500);
        for (std::size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], c.every) << i;
        EXPECT_EQ(Faults(), "");
    }
}

// ADC4, the temperature sensor, reads about 300 LSB at 25 °C against the
// 1.1 V reference on each sibling.
TEST_F(SiblingRunTest, TemperatureSensorReadsItsRoomTemperatureValue)
{
    for (const char* name : {"attiny25", "attiny45", "attiny85"}) {
        SCOPED_TRACE(name);
        const Row fresh(*this);
        board->RequirePart(*PartByName(name));
        const HexLoadResult r = LoadHexFile(KORVA_CHIP_DIR "/temp85.hex", nullptr);
        ASSERT_TRUE(r.ok) << r.error << r.problem;
        std::copy(FlashImage, FlashImage + HighestAddress + 1, Memory().flash.begin());
        Memory().fuseLow = 0xE2;   // 8 MHz
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(100);
        board->CatchUp();
        EXPECT_EQ(Memory().eeprom[0] | Memory().eeprom[1] << 8, 300);
        EXPECT_EQ(Faults(), "");
    }
}

TEST_F(SiblingRunTest, OsccalHasEightBitsInTwoRanges)
{
    board->RequirePart(*PartByName("attiny85"));
    const HexLoadResult r = LoadHexFile(KORVA_CHIP_DIR "/osccal85.hex", nullptr);
    ASSERT_TRUE(r.ok) << r.error << r.problem;
    std::copy(FlashImage, FlashImage + HighestAddress + 1, Memory().flash.begin());
    Memory().fuseLow = 0xE2;   // 8 MHz, factory byte 0x62
    board->SetResetJumper(ResetJumper::Open);
    SetRts(1);
    Delay(200);
    board->CatchUp();
    // What OSCCAL read: the factory byte at reset, then every value as written.
    const int read[] = {0x62, 0x00, 0x7F, 0x80, 0xFF};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Memory().eeprom[static_cast<std::size_t>(i)], read[i]) << i;
    // The clock relative to 8 MHz at 0x62 (steps 127 + 0x62 = 225): the lower
    // range 127 .. 254 steps, the upper 1.5 times that, 190.5 .. 381.
    const double steps[] = {225, 127, 254, 190.5, 381};
    const std::vector<BoardNs> at = Pb0Changes();
    ASSERT_EQ(at.size(), 10u) << board->GetTrace().Text(TraceKind::Portb);
    for (int i = 0; i < 5; ++i) {
        const double hz = 8e6 * steps[i] / 225;
        const double ns = static_cast<double>(at[2 * i + 1] - at[2 * i]);
        EXPECT_NEAR(ns, 80001 / hz * 1e9, 3 / hz * 1e9) << "OSCCAL " << std::hex << read[i];
    }
    EXPECT_EQ(Faults(), "");
}

// The watchdog of our own on the ATtiny85 (its vector 12), as on the
// ATtiny13 (tests/chip/wdt.c, built for the ATtiny85 as wdt85).
TEST_F(SiblingRunTest, WatchdogInterruptsAndResetsAtItsPeriod)
{
    board->RequirePart(*PartByName("attiny85"));
    const HexLoadResult r = LoadHexFile(KORVA_CHIP_DIR "/wdt85.hex", nullptr);
    ASSERT_TRUE(r.ok) << r.error << r.problem;
    std::copy(FlashImage, FlashImage + HighestAddress + 1, Memory().flash.begin());
    Memory().fuseLow = 0xE2;   // 8 MHz, 64 ms start-up
    board->SetResetJumper(ResetJumper::Open);
    SetRts(1);
    Delay(64 + 120 + 128 + 64 + 40 + 64 + 100);
    board->CatchUp();
    const auto ee = [this](int at) { return Memory().eeprom[static_cast<std::size_t>(at)]; };
    EXPECT_EQ(ee(0), 2);      // three starts
    EXPECT_EQ(ee(1), 0x01);   // PORF
    EXPECT_EQ(ee(2), 0x08);   // WDRF
    EXPECT_EQ(ee(3), 0x08);
    EXPECT_EQ(ee(8), 6);      // 100 ms of 16 ms periods
    EXPECT_EQ(ee(9) & 0x08, 0x08);   // WDE held by WDRF
    EXPECT_EQ(ee(10), 0);
    std::vector<BoardNs> resets, runs;
    for (const TraceEvent& e : board->GetTrace().Events()) {
        if (e.kind != TraceKind::Chip) continue;
        if (e.text.rfind("watchdog reset", 0) == 0) resets.push_back(e.at);
        if (e.text.rfind("run from", 0) == 0) runs.push_back(e.at);
    }
    const std::vector<BoardNs> pb0 = Pb0Changes();
    ASSERT_EQ(resets.size(), 2u) << ChipTrace();
    ASSERT_EQ(runs.size(), 3u) << ChipTrace();
    ASSERT_FALSE(pb0.empty());
    EXPECT_NEAR(NsToMs(resets[0] - pb0[0]), 128.0, 0.01);
    EXPECT_EQ(runs[1] - resets[0], 64 * kNsPerMs + 1750);   // 14 CK at 8 MHz + 64 ms
    EXPECT_NEAR(NsToMs(resets[1] - runs[1]), 16.0, 0.01);
    EXPECT_EQ(Faults(), "");
}

// INT0 of our own on the ATtiny85's PB2 (tests/chip/int0.c, built for the
// ATtiny85 as int085: the program drives PB2).
TEST_F(SiblingRunTest, Int0OnPb2LevelRepeatsAndAFlagGivesOneInterrupt)
{
    board->RequirePart(*PartByName("attiny85"));
    const HexLoadResult r = LoadHexFile(KORVA_CHIP_DIR "/int085.hex", nullptr);
    ASSERT_TRUE(r.ok) << r.error << r.problem;
    std::copy(FlashImage, FlashImage + HighestAddress + 1, Memory().flash.begin());
    Memory().fuseLow = 0xE2;
    board->SetResetJumper(ResetJumper::Open);
    SetRts(1);
    Delay(150);
    board->CatchUp();
    EXPECT_EQ(Memory().eeprom[0], 10);   // low level: again and again until the handler ends it
    EXPECT_EQ(Memory().eeprom[1], 1);    // the flag set while INT0 was off: one interrupt
    EXPECT_EQ(Memory().eeprom[2], 4);    // any change: one per change
    EXPECT_EQ(Faults(), "");
}

namespace {

// The changes of PBbit as (ms, level after).
std::vector<std::pair<double, int>> PinChanges(const Trace& trace, int bit)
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

}  // namespace

namespace {

// tests/chip/timer0.c as built for the part's core family, and the clock
// it was built for.
struct Timer0Build {
    const char* hex;
    double hz;
};

Timer0Build Timer0BuildFor(CoreFamily family)
{
    switch (family) {
    case CoreFamily::Tiny13: return {KORVA_CHIP_DIR "/timer0.hex", 9.6e6};
    case CoreFamily::TinyX5: return {KORVA_CHIP_DIR "/timer085.hex", 8e6};   // TIMSK, TIFR shared with timer1
    }
    return {nullptr, 0};
}

}  // namespace

// Timer0 of our own at each row's registers and vectors (its core family's
// layout, board/core_layout.h): a row whose family does not match its core
// drives no pin or the wrong one here.
TEST_F(SiblingRunTest, Timer0ModesAndCompareOutputsOnEveryPart)
{
    for (const Part& part : Parts()) {
        SCOPED_TRACE(part.name);
        const Row fresh(*this);
        const Timer0Build build = Timer0BuildFor(part.family);
        ASSERT_NE(build.hex, nullptr);
        board->RequirePart(part);
        const HexLoadResult r = LoadHexFile(build.hex, nullptr);
        ASSERT_TRUE(r.ok) << r.error << r.problem;
        std::copy(FlashImage, FlashImage + HighestAddress + 1, Memory().flash.begin());
        // The internal oscillator the program was built for, undivided.
        ::Fuses fuses = part.freshFuses;
        const auto clock = std::ranges::find(part.clocks, build.hz, &ClockSource::hz);
        ASSERT_NE(clock, part.clocks.end());
        ASSERT_TRUE(SetFieldValue(part, "CKSEL", clock->cksel, fuses));
        ASSERT_TRUE(SetFieldValue(part, "CKDIV8", 1, fuses));
        ASSERT_EQ(SystemClockHz(part, fuses), build.hz);
        Memory().fuseLow = fuses[0];
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(StartUpMs(part, fuses) + 8 * 22 + 40);
        board->CatchUp();
        const Trace& trace = board->GetTrace();
        const auto marks = PinChanges(trace, 4);
        ASSERT_EQ(marks.size(), 8u);   // the start of each of the seven phases, and the end
        struct Case {
            int phase, pin;
            double cycles;   // between two changes of the pin
            int level;       // only changes to this level count (-1: all)
        };
        const Case cases[] = {
            {1, 0, 8.0 * 100, -1}, {2, 0, 8.0 * 256, -1}, {3, 3, 8.0 * 510, -1}, {4, 0, 8.0 * 2 * 100, -1},
            {5, 0, 8.0 * 100, -1}, {6, 1, 8.0 * 100, -1}, {7, 1, 64.0 * 256, 1},
        };
        const double cyclesPerMs = build.hz / 1e3;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.phase);
            const double from = marks[static_cast<std::size_t>(c.phase - 1)].first;
            const double to = marks[static_cast<std::size_t>(c.phase)].first;
            std::vector<double> at;
            // Not the change as the next phase disconnects the output (a few cycles before it).
            for (const auto& [ms, level] : PinChanges(trace, c.pin))
                if (ms > from && ms < to - 0.01 && (c.level < 0 || level == c.level)) at.push_back(ms);
            ASSERT_GE(at.size(), 6u);
            for (std::size_t i = 3; i < at.size(); ++i)
                EXPECT_NEAR(at[i] - at[i - 1], c.cycles / cyclesPerMs, 1.5 / cyclesPerMs) << i;
        }
        EXPECT_EQ(Memory().eeprom[0], 0xFF);   // phase-correct: TCNT0 reaches 0xFF
        EXPECT_GT(Memory().eeprom[1], 10);     // and counts down again
    }
}

// The board runs a row only on the core it names, with its family's
// layout: a row that names no core simavr has, one whose signature or
// memories differ from it, a family whose layout is not the core's (as
// simavr describes the core), or a family without a layout, is refused
// with the reason, on the board's fault trace too.
TEST_F(SiblingRunTest, ARowIsRunOnlyOnTheCoreItDescribes)
{
    for (const Part& part : Parts()) EXPECT_EQ(AvrCore::CoreProblem(part), "") << part.name;

    const auto with = [](auto change) {
        Part p = Attiny13();
        change(p);
        return p;
    };
    // Static: the board holds the last row's part until the fixture ends.
    static const struct {
        Part part;
        const char* problem;
    } rows[] = {
        // A fifth part on a core simavr has: one row, nothing refused.
        {with([](Part& p) { p.simavrCore = "attiny13a"; }), ""},
        {with([](Part& p) { p.simavrCore = "attiny13b"; }), "simavr has no core named \"attiny13b\""},
        {with([](Part& p) { p.simavrCore = "attiny85"; }),
         "simavr's attiny85 core has signature 1E 93 0B, its row 1E 90 07"},
        {with([](Part& p) { p.eepromBytes = 128; }),
         "simavr's attiny13 core has 1024 bytes of flash and 64 of EEPROM, its row 1024 and 128"},
        {with([](Part& p) { p.family = CoreFamily::TinyX5; }),
         "simavr's attiny13 core has timer0, timer1, the watchdog, INT0 elsewhere than its row's core family says"},
        {with([](Part& p) { p.family = static_cast<CoreFamily>(7); }),
         "its row names core family 7, which the board has no register layout for"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.problem);
        EXPECT_EQ(AvrCore::CoreProblem(row.part), row.problem);
        const Row fresh(*this);
        board->RequirePart(row.part);
        const HexLoadResult r = LoadHexFile(KORVA_CHIP_DIR "/timer0.hex", nullptr);
        ASSERT_TRUE(r.ok) << r.error << r.problem;
        std::copy(FlashImage, FlashImage + HighestAddress + 1, Memory().flash.begin());
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(100);
        board->CatchUp();
        if (*row.problem)
            EXPECT_NE(Faults().find("the simulated ATtiny13 could not be created: " + std::string(row.problem)),
                      std::string::npos)
                << Faults();
        else
            EXPECT_NE(ChipTrace().find("run from 0x0000"), std::string::npos) << ChipTrace();
    }
}
