#include "board/chip_summary.h"

#include <algorithm>
#include <cstdio>

namespace {

// A field's value as its bits: "10" for two bits, "0010" for four.
std::string Bits(int value, std::uint8_t mask)
{
    int width = 0;
    for (std::uint8_t m = mask; m; m &= static_cast<std::uint8_t>(m - 1)) ++width;
    std::string text;
    for (int i = width - 1; i >= 0; --i) text += char('0' + ((value >> i) & 1));
    return text;
}

// "9,6 MHz", "600 kHz", "16 kHz".
std::string Frequency(double hz)
{
    char text[32];
    if (hz >= 1e6)
        std::snprintf(text, sizeof text, "%g MHz", hz / 1e6);
    else
        std::snprintf(text, sizeof text, "%g kHz", hz / 1e3);
    std::string out = text;
    for (char& c : out)
        if (c == '.') c = ',';
    return out;
}

// A one-bit field in words: "NAME an: ..." (programmed) or "NAME aus: ...".
std::string OneBit(const Part& part, const Fuses& fuses, const char* name, const char* on, const char* off)
{
    const bool programmed = Programmed(part, name, fuses);
    return std::string(name) + (programmed ? " an: " : " aus: ") + (programmed ? on : off);
}

}  // namespace

FuseWords DecodeFuses(const Part& part, const Fuses& fuses)
{
    FuseWords w;
    const FuseField* ckselField = FindField(part, "CKSEL");
    const int cksel = FieldValue(part, "CKSEL", fuses);
    const std::string bits = "CKSEL " + (ckselField ? Bits(cksel, ckselField->mask) : std::string("?"));
    const bool div8 = Programmed(part, "CKDIV8", fuses);
    const char* divider = div8 ? "CKDIV8 an: Systemtakt " : "CKDIV8 aus: Systemtakt ";
    if (const ClockSource* clock = ClockOf(part, fuses)) {
        w.clock = bits + ": " + std::string(clock->name);
        w.divider = divider + Frequency(div8 ? clock->hz / 8 : clock->hz);
    } else if (cksel == 0) {
        w.clock = bits + ": externer Takt an CLKI";
        w.divider = divider + std::string(div8 ? "externer Takt / 8" : "externer Takt");
    } else {
        w.clock = bits + ": Quarz oder Resonator (auf dem Board keiner)";
        w.divider = divider + std::string(div8 ? "Quarztakt / 8" : "Quarztakt");
    }
    // BODLEVEL counts down from all ones (off): 1,8 V, 2,7 V, 4,3 V; below reserved.
    static constexpr const char* kLevels[4] = {"Brown-out aus", "Brown-out bei 1,8 V", "Brown-out bei 2,7 V",
                                               "Brown-out bei 4,3 V"};
    if (const FuseField* bod = FindField(part, "BODLEVEL")) {
        const int value = FieldValue(part, "BODLEVEL", fuses);
        const int all = FieldValue(part, "BODLEVEL", {0xFF, 0xFF, 0xFF});
        const int below = all - value;
        w.brownOut = "BODLEVEL " + Bits(value, bod->mask) + ": " + (below < 4 ? kLevels[below] : "reserviert");
    }
    w.selfProgramming = OneBit(part, fuses, "SELFPRGEN", "Selbstprogrammierung erlaubt", "keine Selbstprogrammierung");
    w.resetPin = OneBit(part, fuses, "RSTDISBL", "RES ist PB5, kein ISP mehr", "RES ist der Reset-Pin");
    w.debugWire = OneBit(part, fuses, "DWEN", "debugWIRE, kein ISP mehr", "kein debugWIRE");
    return w;
}

FuseWords DecodeFuses(std::uint8_t low, std::uint8_t high)
{
    return DecodeFuses(Attiny13(), {low, high, 0xFF});
}

PageMap ClassifyPages(std::span<const std::uint8_t> flash)
{
    const auto word = [&flash](int w) { return static_cast<std::uint16_t>(flash[2 * w] | flash[2 * w + 1] << 8); };
    const bool bootLayout = word(0) == kJumpToBootloader;
    constexpr int kSlotPage = kResetSlotWord * 2 / kFlashPageSize;
    PageMap map{};
    for (int p = 0; p < kFlashPages; ++p) {
        bool erased = true;
        for (int i = 0; i < kFlashPageSize && erased; ++i) erased = flash[p * kFlashPageSize + i] == 0xFF;
        bool onlyJump = p == 0 && bootLayout;  // page 0 holds nothing but the jump
        for (int i = 2; i < kFlashPageSize && onlyJump; ++i) onlyJump = flash[i] == 0xFF;
        if (erased)
            map[p] = PageKind::Erased;
        else if (onlyJump)
            map[p] = PageKind::Bootloader;
        else if (bootLayout && p >= kBootloaderPage)
            map[p] = PageKind::Bootloader;
        else if (bootLayout && p == kSlotPage && word(kResetSlotWord) != 0xFFFF)
            map[p] = PageKind::ResetSlot;
        else
            map[p] = PageKind::Program;
    }
    return map;
}

char PageLetter(PageKind kind)
{
    switch (kind) {
    case PageKind::Erased: return '.';
    case PageKind::Program: return 'P';
    case PageKind::Bootloader: return 'B';
    case PageKind::ResetSlot: return 'R';
    }
    return '?';
}

std::string PageMapText(const PageMap& map)
{
    std::string text;
    for (PageKind k : map) text += PageLetter(k);
    return text;
}

const char* PageWords(PageKind kind)
{
    switch (kind) {
    case PageKind::Erased: return "gelöscht";
    case PageKind::Program: return "Programm";
    case PageKind::Bootloader: return "Bootloader";
    case PageKind::ResetSlot: return "Reset-Sprung des Programms (Wort 0x17E)";
    }
    return "?";
}

std::string SupplyWords(bool rts, bool dtr)
{
    if (rts && dtr) return "an, über RTS und DTR";
    if (rts) return "an, über RTS";
    if (dtr) return "an, über DTR";
    return "aus";
}

ChipState StateOf(const ChipStateInputs& in)
{
    if (!in.powered) return ChipState::Off;
    if (in.resetAtGnd) {
        if (in.ispDisabledByFuses) return ChipState::IspBlocked;
        return in.ispEnabled ? ChipState::Programming : ChipState::Reset;
    }
    switch (in.running) {
    case RunningProgram::Nothing: return ChipState::Idle;
    case RunningProgram::Starting: return ChipState::Starting;
    case RunningProgram::Bootloader: return ChipState::Bootloader;
    case RunningProgram::Sleeping: return ChipState::Sleeping;
    case RunningProgram::Stopped: return ChipState::Stopped;
    case RunningProgram::Unknown: break;
    }
    return ChipState::Running;
}

const char* ChipStateWords(ChipState state)
{
    switch (state) {
    case ChipState::Off: return "ohne Versorgung";
    case ChipState::Reset: return "im Reset (RES an GND)";
    case ChipState::Programming: return "im Programmiermodus";
    case ChipState::IspBlocked: return "im Reset, ISP durch Fuses gesperrt";
    case ChipState::Starting: return "startet";
    case ChipState::Idle: return "kein Programm im Flash";
    case ChipState::Bootloader: return "im Bootloader";
    case ChipState::Sleeping: return "Programm schläft";
    case ChipState::Stopped: return "angehalten (Befehl nicht ausführbar)";
    case ChipState::Running: return "Programm läuft";
    }
    return "?";
}

std::string SignatureWords(const std::array<std::uint8_t, 3>& signature)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02X %02X %02X", signature[0], signature[1], signature[2]);
    std::string out = text;
    if (const Part* part = PartBySignature(signature)) out += " (" + std::string(part->name) + ")";
    return out;
}

PageMap ClassifyRegions(std::span<const std::uint8_t> flash)
{
    const std::size_t each = flash.size() / kFlashPages;
    PageMap map{};
    for (std::size_t r = 0; r < kFlashPages; ++r) {
        const auto region = flash.subspan(r * each, each);
        const bool erased = std::all_of(region.begin(), region.end(), [](std::uint8_t b) { return b == 0xFF; });
        map[r] = erased ? PageKind::Erased : PageKind::Program;
    }
    return map;
}
