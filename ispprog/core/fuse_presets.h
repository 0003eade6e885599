// The clock presets of the Fuses tab: the text chosen or typed in the combo
// box selects the fuse pair that "Fuses programmieren" writes. One table:
// the combo box, the command line's list and the lookup all read it.
#pragma once

#include "parts/part.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

struct FusePair {
    int high;
    int low;
};

struct FusePresetEntry {
    const char* text;
    FusePair pair;
};

// Low fuse: 0x6A with the clock select in bits 1..0 (10 = 9.6 MHz,
// 01 = 4.8 MHz, 11 = 128 kHz) and bit 4 set when the clock is not divided.
// In list order, as the combo box offers them.
inline constexpr FusePresetEntry kFusePresets[] = {
    {"Default", {0xEB, 0x6A}},
    {"9,6 MHz", {0xEB, 0x7A}},
    {"9,6 MHz / 8", {0xEB, 0x6A}},
    {"4,8 MHz", {0xEB, 0x79}},
    {"4,8 MHz / 8", {0xEB, 0x69}},
    {"128 kHz", {0xEB, 0x7B}},
    {"128 kHz / 8", {0xEB, 0x6B}},
};

// The preset texts, made from the table (their count too).
inline constexpr auto kFusePresetTexts = [] {
    std::array<const char*, std::size(kFusePresets)> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kFusePresets[i].text;
    return texts;
}();

// The one reading of a preset's text, for the window's combo box and the
// command line alike: blanks around it, a decimal point instead of the
// comma ("4.8 MHz") and the letters' case do not matter. The table's entry,
// or null for a text that names none (nothing may be written then).
const FusePresetEntry* FindPreset(const std::string& text);

// The presets are the ATtiny13's. For another part a preset means the same
// clock: the oscillator of that frequency and CKDIV8 as the preset sets it,
// every other bit as the part is shipped ("Default": all of them as
// shipped). The fuse bytes of text for part; nullopt when the text names
// no preset or the part has no such clock.
std::optional<Fuses> PresetFuses(const Part& part, const std::string& text);
// The preset texts part's fuses can express, in list order.
std::vector<const char*> PresetTextsFor(const Part& part);
