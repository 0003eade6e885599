// The clock presets of the Fuses tab: the text chosen or typed in the combo
// box selects the fuse pair that "Fuses programmieren" writes.
#pragma once

#include <array>
#include <string>

struct FusePair {
    int high;
    int low;
};

// The seven preset texts in list order, as the combo box offers them.
extern const std::array<const char*, 7> kFusePresetTexts;

// The pair for a text, compared exactly and with case; any other text gets
// the default pair 0xEB, 0x6A.
FusePair FusePreset(const std::string& text);
