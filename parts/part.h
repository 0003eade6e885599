// The chips the kit's 8-pin socket takes, as data: one description each.
// The ISP sequences, the flash image, the virtual board (its chip, its
// running core, its window) and the state file read them; a further part
// is one more row in parts.cpp and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The fuse bytes, by the names of their instructions.
enum class FuseByte : std::uint8_t { Low = 0, High = 1, Extended = 2 };

// Fuse values in the order low, high, extended (0xFF where a part has no
// extended byte). A programmed bit reads 0.
using Fuses = std::array<std::uint8_t, 3>;

// A named group of bits in one fuse byte, as the data sheet names it.
struct FuseField {
    FuseByte byte;
    std::uint8_t mask;      // the bits, in place
    std::string_view name;  // "CKSEL", "SUT", "CKDIV8", "SELFPRGEN", ...
    std::string_view meaning;  // German, for the windows
};

// A clock CKSEL selects. hz is the oscillator before CKDIV8; 0 for the
// sources the board cannot run (an external clock or crystal: it has none).
struct ClockSource {
    std::uint8_t cksel;     // the CKSEL field's value, right-aligned
    double hz;
    int calibration;        // the calibration byte that trims it, -1: untrimmed
    std::string_view name;  // German: "9,6 MHz intern"
};

// The start-up delay after power-up or reset that SUT selects (for the
// internal oscillators the board runs): the data sheet's "14CK + 64 ms",
// clock cycles of the oscillator and a time; and its start-up when an
// interrupt wakes the chip from power-down ("6 CK").
struct StartUp {
    std::uint8_t sut;       // the SUT field's value, right-aligned
    double ms;
    int clocks;
    int wakeClocks;
};

// The register layout of a part's core beyond what the families share:
// where timer0, INT0 and the watchdog's vector are, OSCCAL's width, SPH
// (the board's CoreLayout for each, board/core_layout.h).
enum class CoreFamily : std::uint8_t {
    Tiny13,   // the ATtiny13 (and the ATtiny13A)
    TinyX5,   // the ATtiny25/45/85
};

struct Part {
    std::string_view name;        // "ATtiny13": messages and windows
    std::string_view id;          // "attiny13": KORVANO_BOARD_CHIP, the state file
    std::string_view avrdudeId;   // "t13": avrdude's -p
    std::string_view simavrCore;  // simavr's core name: "attiny13"
    CoreFamily family;            // its register layout
    std::array<std::uint8_t, 3> signature;
    int flashBytes;
    int flashPageBytes;
    int eepromBytes;
    int eepromPageBytes;
    int fuseBytes;                // 2 (low, high) or 3 (and extended)
    Fuses freshFuses;             // as the maker ships the chip
    int calibrationBytes;         // 1 or 2
    std::array<std::uint8_t, 2> freshCalibration;
    // Self-timed writes (data sheet's minimum wait before the next
    // instruction), in ms.
    double flashWriteMs, eepromWriteMs, fuseWriteMs, eraseMs;
    std::span<const FuseField> fuseFields;
    std::span<const ClockSource> clocks;
    std::span<const StartUp> startUps;

    int FlashPages() const { return flashBytes / flashPageBytes; }
    int FlashWords() const { return flashBytes / 2; }
    int PageWords() const { return flashPageBytes / 2; }
};

// Every known part, the ATtiny13 first.
std::span<const Part> Parts();
const Part& Attiny13();
// The part with this signature, or null (no chip: 00 00 00, FF FF FF).
const Part* PartBySignature(const std::array<std::uint8_t, 3>& signature);
// The part with this id ("attiny85") or name ("ATtiny85"), or null.
const Part* PartByName(std::string_view name);

// The field of that name, or null if the part has none.
const FuseField* FindField(const Part& part, std::string_view name);
// The field's value, right-aligned, as stored (programmed bits are 0);
// 0xFF if the part has no such field.
std::uint8_t FieldValue(const Part& part, std::string_view name, const Fuses& fuses);
// A one-bit field that is programmed (reads 0); false if the part has none.
bool Programmed(const Part& part, std::string_view name, const Fuses& fuses);
// The clock CKSEL selects, or null for a value not listed (nothing runs).
const ClockSource* ClockOf(const Part& part, const Fuses& fuses);
// The system clock after CKDIV8 in Hz; 0 when nothing runs on the board.
double SystemClockHz(const Part& part, const Fuses& fuses);
// The start-up delay SUT selects (the longest for a reserved value): its
// time in ms, and its clock cycles on top.
double StartUpMs(const Part& part, const Fuses& fuses);
int StartUpClocks(const Part& part, const Fuses& fuses);
// The oscillator's cycles from a wake-up in power-down to the interrupt's response.
int WakeUpClocks(const Part& part, const Fuses& fuses);
// Sets the field's bits in fuses to value (right-aligned, as stored);
// false (fuses unchanged) if the part has no such field.
bool SetFieldValue(const Part& part, std::string_view name, std::uint8_t value, Fuses& fuses);
