// The logic analyzer's record and numbers on programs with known periods:
// blink (500 ms a level at its clock) and timer0's modes (tests/chip), the
// ring's bounds, and the VCD and CSV of a span (the VCD read back by
// sigrok-cli), and KORVANO_BOARD_VCD for a whole run.
#include "board/analyzer_view.h"
#include "board/pin_analysis.h"
#include "board/pin_export.h"
#include "board/vcd_file.h"
#include "serial_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int k96MHz = 0x7A;   // low fuse: 9.6 MHz, no CKDIV8, 64 ms start-up

// The changes of PB4..PB0 on the trace's portb lines, exact in ns.
std::vector<PinChange> TracePins(const Trace& trace)
{
    std::vector<PinChange> out;
    for (const TraceEvent& e : trace.Events())
        if (e.kind == TraceKind::Portb)
            out.push_back({e.at, static_cast<std::uint8_t>(std::strtol(e.text.c_str(), nullptr, 16))});
    return out;
}

// The record's changes of the pins alone, from the chip's start on (the
// trace has no line for the pins letting go at a stop).
std::vector<PinChange> RecordPins(const PinRecord& record, BoardNs from)
{
    std::vector<PinChange> out;
    std::uint8_t last = 0xFF;
    for (std::size_t i = 0; i < record.Size(); ++i) {
        const PinChange c = record.At(i);
        const std::uint8_t pins = c.levels & kPinBits;
        if (c.at < from || pins == last) continue;
        out.push_back({c.at, pins});
        last = pins;
    }
    return out;
}

std::string Text(const std::vector<PinChange>& changes)
{
    std::string s;
    for (const PinChange& c : changes) s += std::to_string(c.at) + " " + std::to_string(c.levels) + "\n";
    return s;
}

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / ("korva-analyzer-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AnalyzerTest : public SerialTest {
protected:
    void RunHex(const std::string& path, int fuseLow, double ms)
    {
        InstallHex(path.c_str());
        Fuses(fuseLow, 0xFF);
        Memory().eeprom.fill(0xFF);
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(ms);
        board->CatchUp();
    }
    // blink at the kit's 4.8 MHz fuses (loaded with the 9.6 MHz byte: 209/201
    // of its rate), with DTR on as korvatest has it.
    void RunBlink(double ms)
    {
        InstallHex(KORVA_EXAMPLES_DIR "/blink/blink.hex");
        Fuses(0x79, 0xFF);
        Run();
        Delay(ms - 100);
        board->CatchUp();
    }
};

TEST(PinRecordTest, RingKeepsTheNewestChangesAndTheLevelBeforeThem)
{
    PinRecord r;
    r.Supply(100, true);
    r.Pins(200, 0x01);
    r.Pins(200, 0x01);   // no change: nothing kept
    r.Pins(150, 0x00);   // out of order: counts as the last time
    EXPECT_EQ(Text({r.At(0), r.At(1), r.At(2)}), "100 32\n200 33\n200 32\n");
    EXPECT_EQ(r.Size(), 3u);
    EXPECT_EQ(r.LevelsAt(99), 0);
    EXPECT_EQ(r.LevelsAt(100), kSupplyMask);
    EXPECT_EQ(Text(r.Span(120, 300)), "120 32\n200 33\n200 32\n");

    // Older than kKeepNs before the newest: dropped, the level kept.
    r.Pins(PinRecord::kKeepNs + 250, 0x02);
    EXPECT_EQ(r.Size(), 1u);
    EXPECT_EQ(r.LevelsBefore(), kSupplyMask);
    EXPECT_EQ(r.From(), 200);
    EXPECT_EQ(r.Dropped(), 3u);

    // Full: the oldest go, memory stays at kMaxChanges words.
    PinRecord full;
    const std::size_t n = PinRecord::kMaxChanges + 10;
    for (std::size_t i = 0; i < n; ++i) full.Pins(static_cast<BoardNs>(i), i % 2 ? 1 : 0);
    EXPECT_EQ(full.Size(), PinRecord::kMaxChanges);
    EXPECT_EQ(full.Bytes(), PinRecord::kMaxChanges * 8);
    EXPECT_EQ(full.At(0).at, 10 + 0);   // change 0 was no change (0 after 0); 1..10 went
    EXPECT_EQ(full.LevelsAt(9), 1);
    EXPECT_EQ(full.At(full.Size() - 1).at, static_cast<BoardNs>(n - 1));
}

// blink's record: the same pin changes as the trace, exact to the ns; the
// supply's; the pulse under a cursor, its edges and the triggers.
TEST_F(AnalyzerTest, BlinkRecordMatchesTheTraceAndGivesItsPeriod)
{
    RunBlink(3200);
    const PinRecord& record = board->Record();
    const std::vector<PinChange> trace = TracePins(board->GetTrace());
    ASSERT_GE(trace.size(), 6u);
    EXPECT_EQ(Text(RecordPins(record, trace.front().at)), Text(trace));
    // The supply came on with RTS, before the chip's start-up time.
    EXPECT_EQ(record.At(0).levels, kSupplyMask);
    // The chip's start-up: 64 ms and 14 cycles of its oscillator (4.8 MHz
    // trimmed by its calibration byte: 2805 ns).
    EXPECT_EQ(trace.front().at - record.At(0).at, 64 * kNsPerMs + 2805);

    // Half a period: 2.4 M cycles and the loop's at 4.8 MHz * 209/201.
    const std::vector<BoardNs> rises = EdgesIn(record, 0, Edge::Rising, 0, board->Now());
    const std::vector<BoardNs> falls = EdgesIn(record, 0, Edge::Falling, 0, board->Now());
    // rises[0]: PB0 from DTR's level to blink's low output, toggled at once.
    ASSERT_GE(rises.size(), 4u);
    ASSERT_GE(falls.size(), 3u);
    const double hz = std::round(4.8e6 * 209 / 201);
    const BoardNs period = rises[2] - rises[1];
    EXPECT_NEAR(static_cast<double>(period) * hz / 1e9, 2 * 2400000.0, 20.0);   // the loop's few cycles
    EXPECT_NEAR(static_cast<double>(rises[3] - rises[2]), static_cast<double>(period), 1.0);   // ns rounding

    const BoardNs cursor = rises[1] + period / 4;
    const Pulse p = PulseAt(record, 0, cursor);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.rise, rises[1]);
    EXPECT_EQ(p.nextRise, rises[2]);
    EXPECT_GT(p.fall, p.rise);
    EXPECT_NEAR(p.Duty(), 0.5, 1e-6);
    EXPECT_NEAR(p.Hz(), hz / 4.8e6, 1e-5);   // 1 Hz at the clock it was built for
    // A cursor in the last, unfinished period: no whole pulse under it.
    EXPECT_FALSE(PulseAt(record, 0, board->Now()).found);
    // Nothing on PB3 (a channel that never changes).
    EXPECT_FALSE(PulseAt(record, 3, cursor).found);

    // Triggers: single from a time, repeated the newest.
    EXPECT_EQ(FirstEdgeAfter(record, 0, Edge::Rising, rises[0]), rises[1]);
    EXPECT_EQ(FirstEdgeAfter(record, 0, Edge::Falling, rises[1]), p.fall);
    EXPECT_EQ(LastEdgeAtOrBefore(record, 0, Edge::Rising, rises[2] - 1), rises[1]);
    EXPECT_EQ(LastEdgeAtOrBefore(record, 0, Edge::Rising, rises[2]), rises[2]);
    EXPECT_EQ(FirstEdgeAfter(record, 4, Edge::Rising, 0), -1);
    EXPECT_EQ(Faults(), "");
}

// timer0's modes: the periods and duty the data sheet gives, at 9.6 MHz.
TEST_F(AnalyzerTest, Timer0PulsesHaveTheDatasheetsPeriodsAndDuty)
{
    RunHex(KORVA_CHIP_DIR "/timer0.hex", k96MHz, 64 + 8 * 22 + 40);
    const PinRecord& record = board->Record();
    // PB4 changes at the start of each phase.
    std::vector<BoardNs> phase = EdgesIn(record, 4, Edge::Rising, 0, board->Now());
    const std::vector<BoardNs> falls = EdgesIn(record, 4, Edge::Falling, 0, board->Now());
    phase.insert(phase.end(), falls.begin(), falls.end());
    std::sort(phase.begin(), phase.end());
    ASSERT_GE(phase.size(), 8u);
    struct Case {
        const char* name;
        int phase, pin;
        double periodCycles, highCycles;
    };
    const Case cases[] = {
        {"CTC, COM0A toggle: 0.0833 ms a level", 1, 0, 2 * 800, 800},
        {"normal, COM0A toggle: 0.2133 ms a level", 2, 0, 2 * 2048, 2048},
        {"phase-correct PWM, overflow: 0.425 ms a level", 3, 3, 2 * 4080, 4080},
        {"fast PWM to OCR0A, COM0A toggle", 5, 0, 2 * 800, 800},
        {"CTC, COM0B toggle on PB1", 6, 1, 2 * 800, 800},
        {"fast PWM, OC0B non-inverting: 1.7067 ms, 65 of 256 high", 7, 1, 64 * 256, 64 * 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardNs from = phase[static_cast<std::size_t>(c.phase - 1)];
        const BoardNs to = phase[static_cast<std::size_t>(c.phase)];
        const std::vector<BoardNs> rises = EdgesIn(record, c.pin, Edge::Rising, from, to);
        ASSERT_GE(rises.size(), 5u);
        // A cursor in the middle of the phase: a settled period.
        const Pulse p = PulseAt(record, c.pin, rises[rises.size() / 2] + 1);
        ASSERT_TRUE(p.found);
        EXPECT_NEAR(static_cast<double>(p.Period()) * 9.6e-3, c.periodCycles, 1.5);
        EXPECT_NEAR(static_cast<double>(p.High()) * 9.6e-3, c.highCycles, 1.5);
        EXPECT_NEAR(p.Hz(), 9.6e6 / c.periodCycles, 9.6e6 / c.periodCycles * 1e-3);
        EXPECT_NEAR(p.Duty(), c.highCycles / c.periodCycles, 1e-3);
        // The repeated trigger's rising edges are those of the pulses.
        for (std::size_t i = 2; i < rises.size(); ++i)
            EXPECT_NEAR(static_cast<double>(rises[i] - rises[i - 1]) * 9.6e-3, c.periodCycles, 1.5) << i;
        EXPECT_EQ(LastEdgeAtOrBefore(record, c.pin, Edge::Rising, p.nextRise - 1), p.rise);
    }
}

TEST(PinExportTest, VcdAndCsvOfASpan)
{
    PinRecord r;
    r.Supply(1000, true);
    r.Pins(2500, 0x01);
    r.Pins(4000, 0x11);
    r.Pins(9000, 0x10);
    const std::vector<PinChange> span = r.Span(2000, 5000);
    EXPECT_EQ(VcdText(span, 5000), VcdHeader() +
                                      "#2000\n$dumpvars\n0!\n0\"\n0#\n0$\n0%\n1&\n$end\n"
                                      "#2500\n1!\n#4000\n1%\n#5000\n");
    EXPECT_EQ(CsvText(span), "Zeit_ns;PB0;PB1;PB2;PB3;PB4;VCC\n"
                             "2000;0;0;0;0;0;1\n2500;1;0;0;0;0;1\n4000;1;0;0;0;1;1\n");
    EXPECT_EQ(VcdHeader().substr(0, VcdHeader().find('\n', VcdHeader().find("VCC"))),
              "$version korvano virtual board $end\n$timescale 1 ns $end\n$scope module board $end\n"
              "$var wire 1 ! PB0 $end\n$var wire 1 \" PB1 $end\n$var wire 1 # PB2 $end\n"
              "$var wire 1 $ PB3 $end\n$var wire 1 % PB4 $end\n$var wire 1 & VCC $end");
}

// blink's VCD read back by sigrok-cli (1 us samples): each edge at its time.
TEST_F(AnalyzerTest, BlinkVcdReadBySigrokHasTheRecordsEdges)
{
    RunBlink(2200);
    const PinRecord& record = board->Record();
    const std::string path = TempPath("blink.vcd");
    {
        std::ofstream out(path, std::ios::binary);
        out << VcdText(record.Span(0, board->Now()), board->Now());
    }
    const std::string command = "sigrok-cli -I vcd:downsample=1000 -i '" + path + "' -O vcd 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << output;
    std::filesystem::remove(path);
    // sigrok's lines "#<us> <value><id> ...": one edge per value after #0.
    std::vector<std::pair<long long, std::string>> read;
    std::istringstream lines(output.substr(output.find("$enddefinitions")));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '#') continue;
        std::istringstream words(line.substr(1));
        long long us = 0;
        words >> us;
        for (std::string v; words >> v;)
            if (us > 0) read.emplace_back(us, v);
    }
    std::vector<std::pair<long long, std::string>> expected;
    const char ids[] = "!\"#$%&";
    for (std::size_t i = 0; i < record.Size(); ++i) {
        const PinChange c = record.At(i);
        const std::uint8_t before = i == 0 ? record.LevelsBefore() : record.At(i - 1).levels;
        if (c.at == 0) continue;   // the supply at 0: the VCD's start values
        for (int ch = 0; ch < kRecordedChannels; ++ch)
            if (((before ^ c.levels) >> ch) & 1)
                expected.emplace_back(c.at, std::string(1, (c.levels >> ch) & 1 ? '1' : '0') + ids[ch]);
    }
    // sigrok samples at 1 us: a channel's edges inside one microsecond that
    // end where it began show nothing (blink's first: PB0 from DTR's level
    // to its low output and toggled at once), the rest as the last one.
    {
        std::vector<std::pair<long long, std::string>> visible;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const long long us = expected[i].first / 1000;
            const char id = expected[i].second[1];
            bool later = false;
            for (std::size_t j = i + 1; j < expected.size() && expected[j].first / 1000 == us; ++j)
                later = later || expected[j].second[1] == id;
            if (later) continue;
            char before = 0;
            for (std::size_t j = 0; j < visible.size(); ++j)
                if (visible[j].second[1] == id) before = visible[j].second[0];
            if (before == 0) before = ((record.LevelsBefore() >> (std::strchr(ids, id) - ids)) & 1) ? '1' : '0';
            if (before != expected[i].second[0]) visible.push_back(expected[i]);
        }
        expected = visible;
    }
    ASSERT_EQ(read.size(), expected.size()) << output;
    ASSERT_GE(expected.size(), 5u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].second, expected[i].second) << i;
        // The sample that holds the edge: its microsecond.
        EXPECT_EQ(read[i].first, expected[i].first / 1000) << i << " at " << expected[i].first;
    }
}

// KORVANO_BOARD_VCD: the whole run's VCD, the same as the span's, named at
// the board's end; names that are no regular file are refused at the port.
TEST_F(AnalyzerTest, BoardVcdFileHoldsTheWholeRun)
{
    const std::string path = TempPath("run.vcd");
    std::filesystem::remove(path);
    Close();
    NewBoard();
    board->VcdWhenAttached(path);
    ASSERT_EQ(Open("COM1:38400,N,8,1", 300), 1) << ComLastError();
    RunBlink(1700);
    SetRts(0);
    SetDtr(0);
    Delay(10);
    const BoardNs end = board->Now();
    const std::string expected = VcdText(board->Record().Span(0, end), end);
    EXPECT_FALSE(std::filesystem::exists(path));   // named at the end only
    Close();
    NewBoard();
    EXPECT_EQ(FileText(path), expected);
    // No part file left beside it.
    std::string part = ".";
    part += std::filesystem::path(path).filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(part), std::string::npos) << entry.path();

    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        const char* error;   // in the open error
    };
    const Case cases[] = {
        {"a link", [](const std::string& p) { ASSERT_EQ(::symlink("/etc/hostname", p.c_str()), 0); }, "link"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = TempPath("bad.vcd");
        std::filesystem::remove(bad);
        c.make(bad);
        Close();
        NewBoard();
        setenv("KORVANO_BOARD_VCD", bad.c_str(), 1);   // through the environment, as the tools start
        ConfigureFromEnvironment(*board);
        unsetenv("KORVANO_BOARD_VCD");
        EXPECT_EQ(Open("COM1:38400,N,8,1", 300), 0);
        EXPECT_NE(ComLastError().find("KORVANO_BOARD_VCD"), std::string::npos) << ComLastError();
        EXPECT_NE(ComLastError().find(c.error), std::string::npos) << ComLastError();
        std::filesystem::remove(bad);
    }
    std::filesystem::remove(path);
}

// A run that changes its pins for hours: the file stops at its size, says
// so once, and stays a VCD of what it holds.
TEST(VcdFileTest, StopsAtItsSizeAndSaysSoOnce)
{
    const std::string path = TempPath("full.vcd");
    std::filesystem::remove(path);
    std::string error, why;
    VcdFile file(std::uint64_t{2} << 20);
    ASSERT_TRUE(file.Open(path, 0, 0, error)) << error;
    int refusals = 0;
    for (int i = 1; i <= 300000; ++i)
        if (!file.Change(i * 10, static_cast<std::uint8_t>(i & 1), why)) ++refusals;
    EXPECT_EQ(refusals, 1);
    EXPECT_NE(why.find("the VCD file reached 2 MB; the changes from here on are not in it"), std::string::npos) << why;
    ASSERT_TRUE(file.Finish(3000010, &error)) << error;
    const std::string text = FileText(path);
    EXPECT_LE(text.size(), std::size_t{2} << 20);
    EXPECT_GT(text.size(), std::size_t{2} << 19);
    EXPECT_EQ(text.substr(0, VcdHeader().size()), VcdHeader());
    // Whole changes only: the last line is a value after its time mark.
    const std::size_t lastMark = text.rfind('#');
    EXPECT_EQ(text.substr(text.size() - 3), text.substr(text.find('\n', lastMark) + 1));
    std::filesystem::remove(path);
}

}  // namespace

namespace {

// The columns the panel draws: a pin faster than a pixel holds both levels
// there; nothing after the newest time or before the record is complete.
TEST(AnalyzerViewTest, ColumnsHoldTheLevelsOfEachPixel)
{
    PinRecord r;
    r.Pins(0, 0x01);
    r.Pins(250, 0x00);   // column 2 of ten 100 ns columns
    r.Pins(255, 0x01);
    r.Pins(700, 0x03);
    AnalyzerView view;
    view.start = 0;
    view.span = 1000;
    view.width = 10;
    std::string shape;
    for (const ColumnLevels& c : Columns(r, view, 850)) {
        for (int ch = 0; ch < 2; ++ch) {
            const int s = ((c.low >> ch) & 1) | (((c.high >> ch) & 1) << 1);
            shape += "-_^X"[s];
        }
        shape += ' ';
    }
    // PB0 PB1 per column: high, both at 2, PB1 up at 7, nothing from 9 on.
    EXPECT_EQ(shape, "^_ ^_ X_ ^_ ^_ ^_ ^_ ^X ^^ -- ");

    struct Case {
        BoardNs ns;
        const char* words;
    };
    const Case words[] = {{740, "740 ns"}, {83333, "83,333 \u00b5s"}, {500000000, "500,0000 ms"},
                          {1200000000, "1,2000 s"}, {-1706667, "\u22121,7067 ms"}};
    for (const Case& c : words) EXPECT_EQ(DurationWords(c.ns), c.words);
    EXPECT_EQ(FrequencyWords(6000), "6,0000 kHz");
    EXPECT_EQ(DutyWords(65.0 / 256), "25,4 %");
    EXPECT_EQ(ZoomSpans().front(), 10 * kNsPerUs);
    EXPECT_EQ(ZoomSpans().back(), 60 * kNsPerSecond);
}

}  // namespace
