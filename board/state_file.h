// The chip's lasting memory in a text file, so that a later run (or
// another tool) finds what was written:
//   korvano-board-state 1
//   part attiny85        (the part's id; no such line: an ATtiny13)
//   signature 1E 90 07
//   calibration 52 4A    (unused bytes FF)
//   fuses 6A FF          (low, high; and extended where the part has one)
//   lock FF
//   flash <lines of 32 bytes in hex: 32 for an ATtiny13>
//   eeprom <lines of 32 bytes: 2 for an ATtiny13>
//   jumper open          (the reset jumper, kept as a real one stays where it
//                         was; no such line: RES at GND, as in older files)
//   check <8 hex digits over everything above>
// The memory takes the file's part (the chip in the socket).
#pragma once

#include "board/chip.h"

#include <string>

enum class StateLoad { Loaded, Missing, Refused };

// Loaded: memory filled from the file. Missing: no file, memory untouched.
// Refused: damaged, foreign, or not a regular file (a link, a FIFO, a
// device), error says why; the file must be left alone.
// jumperOpen, when given, gets the file's reset jumper (Loaded only).
StateLoad LoadState(const std::string& path, ChipMemory& memory, std::string& error, bool* jumperOpen = nullptr);
// The text of a state file: Loaded (memory filled) or Refused with why.
StateLoad ParseState(const std::string& text, ChipMemory& memory, std::string& why, bool* jumperOpen = nullptr);
// Writes a new file beside path, flushes it and renames it over path. False
// with error set; the old file is then unchanged.
bool SaveState(const std::string& path, const ChipMemory& memory, std::string& error, bool jumperOpen = false);
std::string FormatState(const ChipMemory& memory, bool jumperOpen = false);
