// What the logic analyzer panel draws and writes, as plain values: the
// view's time span on a width of pixels, each pixel column's levels per
// channel (a column may hold both levels: a pin that changes faster than a
// pixel), and the numbers in German words. The window only paints them.
#pragma once

#include "board/pin_record.h"

#include <string>
#include <vector>

struct AnalyzerView {
    BoardNs start = 0;
    BoardNs span = kNsPerSecond;
    int width = 1;   // pixels
    int XOf(BoardNs at) const;
    BoardNs AtX(int x) const;
    BoardNs End() const { return start + span; }
};

// The spans the zoom steps through, shortest first: 1-2-5 from 10 us to 60 s.
const std::vector<BoardNs>& ZoomSpans();

// A pixel column: which levels each channel had in it (bit c of low/high:
// channel c was low/high at some time of the column). Columns after the
// newest recorded time, or before the record is complete, hold neither.
struct ColumnLevels {
    std::uint8_t low = 0, high = 0;
};
std::vector<ColumnLevels> Columns(const PinRecord& record, const AnalyzerView& view, BoardNs newest);

// "83,333 µs", "500,0000 ms", "1,2000 s", "740 ns"; a sign where negative.
std::string DurationWords(BoardNs ns);
// "6,0000 kHz", "1,0398 Hz", "1,2000 MHz".
std::string FrequencyWords(double hz);
// "25,4 %".
std::string DutyWords(double duty);
