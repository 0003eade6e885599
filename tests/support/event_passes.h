// The event passes the serial line unit offers while a sequence runs, on the
// virtual board: each sequence run on a fresh board behind one adapter
// kind, with or without a pass that notes when it was offered. Shared by the
// tests and bench/event_gaps; the sequences themselves are the caller's
// (each tool's core owns its fuse pair, so one process runs one tool's).
#pragma once

#include "board/board_port.h"
#include "board/usb_adapter.h"
#include "isp/isp_read.h"
#include "serial/adapter_kind.h"
#include "serial/serial_line.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

// Every kind the adapter-kind code names that the board accepts, in the
// code's order, then one the tools are not told (as on Windows).
inline std::vector<std::string> BoardAdapterKinds()
{
    std::vector<std::string> kinds;
    for (int k = 0; k < 64; ++k) {
        const AdapterKind kind = static_cast<AdapterKind>(k);
        const std::string name = AdapterName(kind);
        AdapterKind back{};
        AdapterModel model;
        std::string error;
        if (AdapterFromName(name, back) && back == kind && ParseAdapter(name, model, error))
            kinds.push_back(name);
    }
    kinds.push_back("ch340,unnamed");
    return kinds;
}

// The ISP reads check the echo of every 32nd instruction, counted on from
// the sequences run before in the process; entering programming for a read
// (here with no port open: it only waits on the clock) starts the count
// afresh, so that two runs of a sequence do the same.
inline void FreshReadRhythm()
{
    CloseCom();
    EnterProgrammingForRead();
    ClearComFault();
}

// A sequence: untimed steps on the fresh board (its files, a program in the
// flash, the jumper), then the timed action; true when it did its work.
struct BoardSequence {
    std::string name;
    std::function<void(VirtualBoard&)> prepare;
    std::function<bool()> action;
};

// One timed run: its start and end and each pass, on the board's clock
// (ns), and what the board saw.
struct SequenceRun {
    bool ok = false;
    std::int64_t start = 0, end = 0;
    std::vector<std::int64_t> passes;
    std::vector<std::tuple<BoardNs, TraceKind, std::string>> trace;

    double Ms() const { return static_cast<double>(end - start) / 1e6; }
    // The longest stretch without a pass from the start to the end, ms.
    double LongestGapMs() const
    {
        std::int64_t last = start, longest = 0;
        for (std::int64_t at : passes) {
            longest = std::max(longest, at - last);
            last = at;
        }
        return static_cast<double>(std::max(longest, end - last)) / 1e6;
    }
};

// The sequence on a fresh board behind adapter on a virtual clock; with
// pass, an event pass that notes when it runs is installed for the action.
inline SequenceRun RunOnVirtualBoard(const BoardSequence& sequence, const std::string& adapter, bool pass)
{
    VirtualClock clock;
    VirtualBoard board(clock);
    ComScope line;
    line.UseClock(clock).UseVirtualOpener(BoardOpener(board));
    AdapterModel model;
    std::string error;
    SequenceRun run;
    if (!ParseAdapter(adapter, model, error)) return run;
    board.SetAdapter(model);
    FreshReadRhythm();
    if (sequence.prepare) sequence.prepare(board);
    board.GetTrace().Clear();
    if (pass) SetEventPass([&run, &clock] { run.passes.push_back(clock.Ticks()); });
    run.start = clock.Ticks();
    run.ok = sequence.action();
    run.end = clock.Ticks();
    SetEventPass(nullptr);
    CloseCom();
    ClearComFault();
    for (const TraceEvent& e : board.GetTrace().Events()) run.trace.emplace_back(e.at, e.kind, e.text);
    return run;
}

// The same on the real clock, the board running in real time: passes,
// start and end in ns of the steady clock; the pass costs what a window's
// would not (only a clock read).
inline SequenceRun RunInRealTime(const BoardSequence& sequence, const std::string& adapter, bool pass)
{
    using Steady = std::chrono::steady_clock;
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
    };
    VirtualBoard board(RealClock());
    ComScope line;
    line.UseClock(RealClock()).UseVirtualOpener(BoardOpener(board));
    AdapterModel model;
    std::string error;
    SequenceRun run;
    if (!ParseAdapter(adapter, model, error)) return run;
    board.SetAdapter(model);
    FreshReadRhythm();
    if (sequence.prepare) sequence.prepare(board);
    if (pass) SetEventPass([&run, &now] { run.passes.push_back(now()); });
    run.start = now();
    run.ok = sequence.action();
    run.end = now();
    SetEventPass(nullptr);
    CloseCom();
    ClearComFault();
    return run;
}
