#include "ispprog/core/fuse_presets.h"

namespace {

// Low fuse: 0x6A with the clock select in bits 1..0 (10 = 9.6 MHz,
// 01 = 4.8 MHz, 11 = 128 kHz) and bit 4 set when the clock is not divided.
struct Preset {
    const char* text;
    FusePair pair;
};

constexpr Preset kPresets[] = {
    {"Default", {0xEB, 0x6A}},
    {"9,6 MHz", {0xEB, 0x7A}},
    {"9,6 MHz / 8", {0xEB, 0x6A}},
    {"4,8 MHz", {0xEB, 0x79}},
    {"4,8 MHz / 8", {0xEB, 0x69}},
    {"128 kHz", {0xEB, 0x7B}},
    {"128 kHz / 8", {0xEB, 0x6B}},
};

constexpr FusePair kDefaultPair{0xEB, 0x6A};

}  // namespace

const std::array<const char*, 7> kFusePresetTexts = {
    kPresets[0].text, kPresets[1].text, kPresets[2].text, kPresets[3].text,
    kPresets[4].text, kPresets[5].text, kPresets[6].text,
};

FusePair FusePreset(const std::string& text)
{
    for (const Preset& p : kPresets)
        if (text == p.text) return p.pair;
    return kDefaultPair;
}
