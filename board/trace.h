// The board's trace: every event with its time since the board was
// created (board time; the texts give it in ms). Kept in memory for tests
// and the window (bounded: the count of faults and the newest of them, the
// newest of the other events) and, when a file is named, written to it one
// event per line:
//   "<ms with 3 decimals> <kind> <text>", e.g. "152.310 isp AC 53 00 00 -> 00 AC 53 00"
// A pin that changes faster than the trace can follow is thinned: after a
// note said so once, at most kPortbPerMs portb lines are kept each
// millisecond of board time.
#pragma once

#include "board/board_time.h"
#include "files/file_layer.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Model: what the board does not model, the first time a program uses it.
enum class TraceKind { Line, Power, Byte, Isp, Fault, Note, Chip, Portb, Model };

struct TraceEvent {
    BoardNs at;
    double Ms() const { return NsToMs(at); }
    TraceKind kind;
    std::string text;
    std::string shown;   // German, for the board window (empty: the trace's line)
};

class Trace {
public:
    Trace() = default;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Also writes every event to the file, appended (buffered; faults at
    // once) to a regular file or a new one, never a link, FIFO or device.
    // False with error set when it cannot be opened.
    bool WriteTo(const std::string& path, std::string& error);
    void Add(BoardNs at, TraceKind kind, std::string text, std::string shown = {});
    // A file that can no longer be written is reported once (a fault in the
    // trace and a line on standard error) and then no longer written.
    void Flush();

    // Events of one kind, as "<ms> <text>" joined by "\n"; faults keep the
    // newest kMaxFaults to 2 kMaxFaults, the other kinds the newest
    // kMaxEvents / 2 to kMaxEvents.
    std::string Text(TraceKind kind) const;
    const std::vector<TraceEvent>& Events() const { return events_; }
    const std::vector<TraceEvent>& Faults() const { return faults_; }
    // The newest kMaxModels to 2 kMaxModels events of kind Model.
    const std::vector<TraceEvent>& Models() const { return models_; }
    // Every fault since the board was created (or Clear), kept or not.
    std::size_t FaultCount() const { return faultCount_; }
    // portb lines dropped because they came too fast.
    std::size_t Thinned() const { return thinned_; }
    void Clear();

    static const char* KindName(TraceKind kind);
    static std::string Line(const TraceEvent& e);  // the file's line format
    static constexpr std::size_t kMaxEvents = 200000;
    static constexpr std::size_t kMaxFaults = 300;
    static constexpr std::size_t kMaxModels = 50;
    static constexpr int kPortbPerMs = 20;

private:
    void Written(BoardNs at);
    void Put(const TraceEvent& e);
    bool Thin(BoardNs at);

    std::vector<TraceEvent> events_;
    std::string path_;
    std::vector<TraceEvent> faults_;
    std::vector<TraceEvent> models_;
    std::size_t faultCount_ = 0;
    BoardNs portbMs_ = -1;    // the millisecond the portb budget counts in
    int portbInMs_ = 0;
    std::size_t thinned_ = 0;
    AppendLog file_;
};
