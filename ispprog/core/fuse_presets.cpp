#include "ispprog/core/fuse_presets.h"

FusePair FusePreset(const std::string& text)
{
    for (const FusePresetEntry& p : kFusePresets)
        if (text == p.text) return p.pair;
    return {0xEB, 0x6A};
}
