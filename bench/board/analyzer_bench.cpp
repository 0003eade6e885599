// What the logic analyzer costs the virtual board, in one run:
//  - the simulation's speed (board seconds per wall second, the chip at
//    9.6 MHz on the virtual clock caught up every 16 ms) with the board
//    window's "Logikanalysator" tab refreshed and painted every 200 ms of
//    wall time, as the window's timer does, against the same without it:
//    blink, and a program changing PB0 1.6 million times a second;
//  - the pin record's cost per change and its share of the toggler's run;
//  - the record's memory after an hour of blink and an hour of a pin
//    toggling at 1 MHz (2 million changes a second), fed to it directly.
// Run by hand, offscreen: analyzer_bench [seconds].
#include "board/pin_record.h"
#include "board/virtual_board.h"
#include "board/window/logic_analyzer.h"
#include "isp/flash_image.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double WallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

ChipMemory WithBlink()
{
    ChipMemory m;
    if (!LoadHexFile(KORVA_EXAMPLES_DIR "/blink/blink.hex", nullptr).ok) std::exit(1);
    std::copy(FlashImage, FlashImage + kFlashSize, m.flash.begin());
    return m;
}

ChipMemory Toggler()
{
    // PB0 changed every 6 cycles: ldi r16, 1; out DDRB, r16; 1: out PINB, r16; nop x3; rjmp 1b
    ChipMemory m;
    const std::uint8_t code[] = {0x01, 0xE0, 0x07, 0xBB, 0x06, 0xBB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFB, 0xCF};
    std::copy(std::begin(code), std::end(code), m.flash.begin());
    return m;
}

// Board seconds per wall second over `seconds` of wall time; with the
// analyzer refreshed and painted every 200 ms when open.
double Speed(const ChipMemory& program, double seconds, bool open, std::size_t* recordBytes, double* refreshMs)
{
    VirtualClock clock;
    VirtualBoard board(clock);
    board.GetChip().Memory() = program;
    board.GetChip().Memory().fuseLow = 0x7A;   // 9.6 MHz
    board.SetResetJumper(ResetJumper::Open);
    board.SetRts(true);
    LogicAnalyzer analyzer(board);
    analyzer.resize(560, 420);
    analyzer.SetSpan(kNsPerSecond);
    const double t0 = WallSeconds();
    double nextRefresh = t0;
    BoardNs simulated = 0;
    QWidget* traces = analyzer.findChild<QWidget*>("AnalyzerTraces");
    double refreshing = 0;
    int refreshes = 0;
    while (WallSeconds() - t0 < seconds) {
        clock.Advance(16);
        board.CatchUp();
        simulated += 16 * kNsPerMs;
        if (open && WallSeconds() >= nextRefresh) {
            const double r0 = CpuSeconds();
            analyzer.Refresh();
            traces->grab();   // the paint the window does: the traces (the labels change seldom)
            refreshing += CpuSeconds() - r0;
            ++refreshes;
            nextRefresh += 0.2;
        }
    }
    if (recordBytes) *recordBytes = board.Record().Bytes();
    if (refreshMs) *refreshMs = refreshes ? 1e3 * refreshing / refreshes : 0;
    return NsToMs(simulated) / 1e3 / (WallSeconds() - t0);
}

void OpenAgainstClosed(const char* name, const ChipMemory& program, double seconds)
{
    std::size_t bytes = 0;
    double refreshMs = 0;
    const double closed = Speed(program, seconds, false, nullptr, nullptr);
    const double open = Speed(program, seconds, true, &bytes, &refreshMs);
    std::printf("%-28s closed %.2f x real time, analyzer open %.2f x: %.1f %% slower (goal <= 10 %%); "
                "%.2f ms CPU a refresh; record %.1f MB\n",
                name, closed, open, 100 * (1 - open / closed), refreshMs, static_cast<double>(bytes) / 1e6);
}

void RecordCost()
{
    PinRecord r;
    const long n = 100000000;
    const double c0 = CpuSeconds();
    for (long i = 0; i < n; ++i) r.Pins(i * 500, static_cast<std::uint8_t>(i & 1));
    const double perChange = (CpuSeconds() - c0) / static_cast<double>(n);
    std::printf("pin record: %.2f ns a change; at the toggler's 1.6 million changes a second %.2f ms CPU "
                "per board second\n",
                perChange * 1e9, perChange * 1.6e6 * 1e3);
}

void HourOfChanges(const char* name, double changesPerSecond)
{
    PinRecord r;
    const BoardNs step = static_cast<BoardNs>(1e9 / changesPerSecond);
    const BoardNs hour = 3600 * kNsPerSecond;
    std::size_t peak = 0;
    const long long count = hour / step;
    for (long long i = 0; i < count; ++i) {
        r.Pins(i * step, static_cast<std::uint8_t>(i & 1));
        if ((i & 0xFFFFF) == 0) peak = std::max(peak, r.Bytes());
    }
    peak = std::max(peak, r.Bytes());
    std::printf("an hour of %-18s %zu changes kept (%.1f s of it), %.1f MB at the end, %.1f MB at most\n", name,
                r.Size(), NsToMs(r.Newest() - r.From()) / 1e3, static_cast<double>(r.Bytes()) / 1e6,
                static_cast<double>(peak) / 1e6);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    OpenAgainstClosed("blink", WithBlink(), seconds);
    OpenAgainstClosed("toggler (1.6 M changes/s)", Toggler(), seconds);
    RecordCost();
    HourOfChanges("blink:", 2);
    HourOfChanges("1 MHz toggling:", 2e6);
    return 0;
}
