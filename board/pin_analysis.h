// The logic analyzer's numbers, from the pin record (board/pin_record.h):
// the pulse under a cursor (its period from one rising edge to the next,
// the high time, frequency and duty) and the edges a trigger looks for.
// Channels are the record's bits: 0..4 PB0..PB4, 5 the supply.
#pragma once

#include "board/pin_record.h"

#include <vector>

enum class Edge { Rising, Falling };

// The whole period of a channel around a time: from the last rising edge
// at or before it to the next rising edge, with the falling edge between.
struct Pulse {
    bool found = false;   // false: no whole period around the time
    BoardNs rise = 0, fall = 0, nextRise = 0;
    BoardNs Period() const { return nextRise - rise; }
    BoardNs High() const { return fall - rise; }
    double Hz() const { return 1e9 / static_cast<double>(Period()); }
    double Duty() const { return static_cast<double>(High()) / static_cast<double>(Period()); }
};
Pulse PulseAt(const PinRecord& record, int channel, BoardNs at);

// The edges of a channel in (from, to], oldest first.
std::vector<BoardNs> EdgesIn(const PinRecord& record, int channel, Edge edge, BoardNs from, BoardNs to);
// The first edge after a time (a single trigger armed then), -1 if none yet.
BoardNs FirstEdgeAfter(const PinRecord& record, int channel, Edge edge, BoardNs after);
// The newest edge at or before a time (a repeated trigger), -1 if none is
// kept.
BoardNs LastEdgeAtOrBefore(const PinRecord& record, int channel, Edge edge, BoardNs at);

// Where a triggered view starts: the trigger edge lies a tenth into it.
constexpr BoardNs TriggeredViewStart(BoardNs edge, BoardNs span) { return edge - span / 10; }
