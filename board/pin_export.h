// The pin record as files: VCD (value change dump, read by wave viewers and
// sigrok) and CSV (one row per change, for a spreadsheet). Times are board
// time in whole ns; the VCD's timescale is 1 ns, its signals PB0..PB4 and
// VCC (the supply), one bit each.
#pragma once

#include "board/pin_record.h"

#include <string>
#include <vector>

// The VCD's definitions, up to and including $enddefinitions.
std::string VcdHeader();
// The initial values at a time: "#at", then $dumpvars with every signal.
void AppendVcdStart(std::string& out, BoardNs at, std::uint8_t levels);
// One change: "#at" and the signals that differ.
void AppendVcdChange(std::string& out, BoardNs at, std::uint8_t before, std::uint8_t after);
// A span as Span() gives it (the levels at its start first), closed by a
// last time mark at its end.
std::string VcdText(const std::vector<PinChange>& span, BoardNs end);

// "Zeit_ns;PB0;PB1;PB2;PB3;PB4;VCC", then one row per entry of the span
// (semicolons: a German spreadsheet reads them as columns; whole ns: no
// decimal separator to mistake).
std::string CsvText(const std::vector<PinChange>& span);
