// The board's trace: every event with its time since the board was
// created (board time; the texts give it in ms). Kept in memory for tests (faults always, the rest up to a cap)
// and, when a file is named, written to it one event per line:
//   "<ms with 3 decimals> <kind> <text>", e.g. "152.310 isp AC 53 00 00 -> 00 AC 53 00"
#pragma once

#include "board/board_time.h"
#include "files/file_layer.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

enum class TraceKind { Line, Power, Byte, Isp, Fault, Note, Chip, Portb };

struct TraceEvent {
    BoardNs at;
    double Ms() const { return NsToMs(at); }
    TraceKind kind;
    std::string text;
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
    void Add(BoardNs at, TraceKind kind, std::string text);
    // A file that can no longer be written is reported once (a fault in the
    // trace and a line on standard error) and then no longer written.
    void Flush();

    // Events of one kind, as "<ms> <text>" joined by "\n"; faults stay
    // complete, the other kinds keep the newest kMaxEvents.
    std::string Text(TraceKind kind) const;
    const std::vector<TraceEvent>& Events() const { return events_; }
    const std::vector<TraceEvent>& Faults() const { return faults_; }
    void Clear();

    static const char* KindName(TraceKind kind);
    static std::string Line(const TraceEvent& e);  // the file's line format
    static constexpr std::size_t kMaxEvents = 200000;

private:
    void Written(BoardNs at);
    void Put(const TraceEvent& e);

    std::vector<TraceEvent> events_;
    std::string path_;
    std::vector<TraceEvent> faults_;
    AppendLog file_;
};
