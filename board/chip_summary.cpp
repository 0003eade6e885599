#include "board/chip_summary.h"

#include <cstdio>

namespace {

bool Programmed(std::uint8_t fuse, int bit) { return (fuse & (1 << bit)) == 0; }

std::string Bits2(int value) { return std::string{char('0' + (value >> 1 & 1)), char('0' + (value & 1))}; }

}  // namespace

FuseWords DecodeFuses(std::uint8_t low, std::uint8_t high)
{
    struct Source {
        const char* name;
        const char* full;     // system clock without CKDIV8
        const char* divided;  // with CKDIV8
    };
    static constexpr Source sources[4] = {
        {"externer Takt an CLKI", "externer Takt", "externer Takt / 8"},
        {"4,8 MHz intern", "4,8 MHz", "600 kHz"},
        {"9,6 MHz intern", "9,6 MHz", "1,2 MHz"},
        {"128 kHz Watchdog-Oszillator", "128 kHz", "16 kHz"},
    };
    const int cksel = low & 0x03;
    const Source& s = sources[cksel];
    const bool div8 = Programmed(low, 4);

    static constexpr const char* levels[4] = {"Brown-out bei 4,3 V", "Brown-out bei 2,7 V",
                                              "Brown-out bei 1,8 V", "Brown-out aus"};
    const int bod = (high >> 1) & 0x03;

    FuseWords w;
    w.clock = "CKSEL " + Bits2(cksel) + ": " + s.name;
    w.divider = std::string(div8 ? "CKDIV8 an: Systemtakt " : "CKDIV8 aus: Systemtakt ") +
                (div8 ? s.divided : s.full);
    w.brownOut = "BODLEVEL " + Bits2(bod) + ": " + levels[bod];
    w.selfProgramming = Programmed(high, 4) ? "SELFPRGEN an: Selbstprogrammierung erlaubt"
                                            : "SELFPRGEN aus: keine Selbstprogrammierung";
    w.resetPin = Programmed(high, 0) ? "RSTDISBL an: RES ist PB5, kein ISP mehr"
                                     : "RSTDISBL aus: RES ist der Reset-Pin";
    w.debugWire = Programmed(high, 3) ? "DWEN an: debugWIRE, kein ISP mehr" : "DWEN aus: kein debugWIRE";
    return w;
}

PageMap ClassifyPages(const std::array<std::uint8_t, kFlashSize>& flash)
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
    if (signature == std::array<std::uint8_t, 3>{0x1E, 0x90, 0x07}) out += " (ATtiny13)";
    return out;
}
