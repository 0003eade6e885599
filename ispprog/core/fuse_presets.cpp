/*
 * Finds a preset by its text and translates it into fuse bytes for the chip at hand. The ATtiny13
 * takes the table's pair directly; for other parts the pair is first read as a clock, which is
 * then looked up among that part's own clocks. PresetTextsFor filters the list through the same
 * translation.
 */
#include "ispprog/core/fuse_presets.h"

namespace {

// The text as FindPreset compares it: blanks around cut off, a point
// read as the decimal comma, letters in lower case.
std::string Comparable(const std::string& text)
{
    const std::size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return "";
    const std::size_t to = text.find_last_not_of(" \t");
    std::string s = text.substr(from, to + 1 - from);
    for (char& c : s) {
        if (c == '.') c = ',';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

const FusePresetEntry* FindPreset(const std::string& text)
{
    const std::string wanted = Comparable(text);
    for (const FusePresetEntry& p : kFusePresets)
        if (wanted == Comparable(p.text)) return &p;
    return nullptr;
}

std::optional<Fuses> PresetFuses(const Part& part, const std::string& text)
{
    const FusePresetEntry* entry = FindPreset(text);
    if (!entry) return std::nullopt;
    const FusePair pair = entry->pair;
    const Fuses tiny13{static_cast<std::uint8_t>(pair.low), static_cast<std::uint8_t>(pair.high), 0xFF};
    if (&part == &Attiny13()) return tiny13;
    // Must precede the clock search: "Default" has the same pair as "9,6 MHz / 8" and would
    // otherwise be treated as that clock.
    if (std::string(entry->text) == "Default") return part.freshFuses;
    const ClockSource* wanted = ClockOf(Attiny13(), tiny13);
    if (!wanted) return std::nullopt;
    for (const ClockSource& c : part.clocks) {
        if (c.hz != wanted->hz) continue;
        Fuses fuses = part.freshFuses;
        SetFieldValue(part, "CKSEL", c.cksel, fuses);
        // A programmed fuse bit is 0, so the divider is switched on by writing 0.
        SetFieldValue(part, "CKDIV8", Programmed(Attiny13(), "CKDIV8", tiny13) ? 0 : 1, fuses);
        return fuses;
    }
    return std::nullopt;
}

std::vector<const char*> PresetTextsFor(const Part& part)
{
    std::vector<const char*> texts;
    for (const char* t : kFusePresetTexts)
        if (PresetFuses(part, t)) texts.push_back(t);
    return texts;
}
