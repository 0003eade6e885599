#include "ispprog/core/fuse_presets.h"

FusePair FusePreset(const std::string& text)
{
    for (const FusePresetEntry& p : kFusePresets)
        if (text == p.text) return p.pair;
    return {0xEB, 0x6A};
}

std::optional<Fuses> PresetFuses(const Part& part, const std::string& text)
{
    const FusePair pair = FusePreset(text);
    const Fuses tiny13{static_cast<std::uint8_t>(pair.low), static_cast<std::uint8_t>(pair.high), 0xFF};
    if (&part == &Attiny13()) return tiny13;
    bool preset = false;
    for (const FusePresetEntry& p : kFusePresets) preset = preset || (text == p.text && text != "Default");
    if (!preset) return part.freshFuses;
    const ClockSource* wanted = ClockOf(Attiny13(), tiny13);
    if (!wanted) return std::nullopt;
    for (const ClockSource& c : part.clocks) {
        if (c.hz != wanted->hz) continue;
        Fuses fuses = part.freshFuses;
        SetFieldValue(part, "CKSEL", c.cksel, fuses);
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
