// What the board window says about the chip: fuse bytes in words and the
// flash pages by what they hold.
#include "board/chip_summary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(ChipSummary, FusesInWords)
{
    struct Case {
        std::uint8_t low, high;
        const char* words;  // clock, divider, brown-out, SELFPRGEN, RSTDISBL, DWEN
    };
    const Case cases[] = {
        {0x6A, 0xFF,  // a fresh chip
         "CKSEL 10: 9,6 MHz intern|CKDIV8 an: Systemtakt 1,2 MHz|BODLEVEL 11: Brown-out aus|"
         "SELFPRGEN aus: keine Selbstprogrammierung|RSTDISBL aus: RES ist der Reset-Pin|DWEN aus: kein debugWIRE"},
        {0x79, 0xEB,  // korvatest's pair for the bootloader
         "CKSEL 01: 4,8 MHz intern|CKDIV8 aus: Systemtakt 4,8 MHz|BODLEVEL 01: Brown-out bei 2,7 V|"
         "SELFPRGEN an: Selbstprogrammierung erlaubt|RSTDISBL aus: RES ist der Reset-Pin|DWEN aus: kein debugWIRE"},
        {0x7B, 0xFD,
         "CKSEL 11: 128 kHz Watchdog-Oszillator|CKDIV8 aus: Systemtakt 128 kHz|BODLEVEL 10: Brown-out bei 1,8 V|"
         "SELFPRGEN aus: keine Selbstprogrammierung|RSTDISBL aus: RES ist der Reset-Pin|DWEN aus: kein debugWIRE"},
        {0x6B, 0xF7,
         "CKSEL 11: 128 kHz Watchdog-Oszillator|CKDIV8 an: Systemtakt 16 kHz|BODLEVEL 11: Brown-out aus|"
         "SELFPRGEN aus: keine Selbstprogrammierung|RSTDISBL aus: RES ist der Reset-Pin|DWEN an: debugWIRE, kein ISP mehr"},
        {0x68, 0xF0,
         "CKSEL 00: externer Takt an CLKI|CKDIV8 an: Systemtakt externer Takt / 8|BODLEVEL 00: Brown-out bei 4,3 V|"
         "SELFPRGEN aus: keine Selbstprogrammierung|RSTDISBL an: RES ist PB5, kein ISP mehr|DWEN an: debugWIRE, kein ISP mehr"},
        {0x70, 0xFE,
         "CKSEL 00: externer Takt an CLKI|CKDIV8 aus: Systemtakt externer Takt|BODLEVEL 11: Brown-out aus|"
         "SELFPRGEN aus: keine Selbstprogrammierung|RSTDISBL an: RES ist PB5, kein ISP mehr|DWEN aus: kein debugWIRE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.low) << " " << int(c.high));
        const FuseWords w = DecodeFuses(c.low, c.high);
        EXPECT_EQ(w.clock + "|" + w.divider + "|" + w.brownOut + "|" + w.selfProgramming + "|" + w.resetPin + "|" +
                      w.debugWire,
                  c.words);
    }
}

TEST(ChipSummary, AnotherPartsFusesThroughItsTable)
{
    struct Case {
        const char* part;
        Fuses fuses;
        const char* words;
    };
    const Case cases[] = {
        {"attiny85", {0x62, 0xDF, 0xFF},  // a fresh chip
         "CKSEL 0010: 8 MHz intern|CKDIV8 an: Systemtakt 1 MHz|BODLEVEL 111: Brown-out aus|"
         "SELFPRGEN aus: keine Selbstprogrammierung|RSTDISBL aus: RES ist der Reset-Pin|DWEN aus: kein debugWIRE"},
        {"attiny45", {0xE1, 0x9C, 0xFE},
         "CKSEL 0001: 16 MHz PLL|CKDIV8 aus: Systemtakt 16 MHz|BODLEVEL 100: Brown-out bei 4,3 V|"
         "SELFPRGEN an: Selbstprogrammierung erlaubt|RSTDISBL aus: RES ist der Reset-Pin|DWEN an: debugWIRE, kein ISP mehr"},
        {"attiny25", {0x6F, 0x1D, 0xFF},
         "CKSEL 1111: Quarz oder Resonator (auf dem Board keiner)|CKDIV8 an: Systemtakt Quarztakt / 8|"
         "BODLEVEL 101: Brown-out bei 2,7 V|SELFPRGEN aus: keine Selbstprogrammierung|"
         "RSTDISBL an: RES ist PB5, kein ISP mehr|DWEN an: debugWIRE, kein ISP mehr"},
        {"attiny85", {0x63, 0xDA, 0xFF},
         "CKSEL 0011: 6,4 MHz (ATtiny15-Modus)|CKDIV8 an: Systemtakt 800 kHz|BODLEVEL 010: reserviert|"
         "SELFPRGEN aus: keine Selbstprogrammierung|RSTDISBL aus: RES ist der Reset-Pin|DWEN aus: kein debugWIRE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const FuseWords w = DecodeFuses(*PartByName(c.part), c.fuses);
        EXPECT_EQ(w.clock + "|" + w.divider + "|" + w.brownOut + "|" + w.selfProgramming + "|" + w.resetPin + "|" +
                      w.debugWire,
                  c.words);
    }
    EXPECT_EQ(SignatureWords({0x1E, 0x93, 0x0B}), "1E 93 0B (ATtiny85)");
    EXPECT_EQ(SignatureWords({0x1E, 0x91, 0x08}), "1E 91 08 (ATtiny25)");
}

namespace {

using Flash = std::array<std::uint8_t, kFlashSize>;

void Word(Flash& f, int word, std::uint16_t value)
{
    f[2 * word] = value & 0xFF;
    f[2 * word + 1] = value >> 8;
}
void Fill(Flash& f, int firstPage, int lastPage)
{
    for (int i = firstPage * 32; i < (lastPage + 1) * 32; ++i) f[i] = static_cast<std::uint8_t>(i * 7);
}
// The bootloader file: jump at word 0, the reset slot pointing back into
// the bootloader, the bootloader in pages 24 to 31.
void Installed(Flash& f)
{
    Word(f, 0, kJumpToBootloader);
    Word(f, kResetSlotWord, 0xC001);
    Fill(f, 24, 31);
}

}  // namespace

TEST(ChipSummary, PageMap)
{
    struct Case {
        const char* name;
        std::function<void(Flash&)> content;
        const char* map;
    };
    const Case cases[] = {
        {"erased chip", [](Flash&) {}, "................................"},
        {"bootloader installed", Installed, "B......................RBBBBBBBB"},
        {"after an upload of three pages",
         [](Flash& f) {
             Installed(f);
             Fill(f, 0, 2);
             Word(f, 0, kJumpToBootloader);
             Word(f, kResetSlotWord, 0xCE82);
         },
         "PPP....................RBBBBBBBB"},
        {"upload of a program reaching page 23",
         [](Flash& f) {
             Installed(f);
             Fill(f, 0, 23);
             Word(f, 0, kJumpToBootloader);
         },
         "PPPPPPPPPPPPPPPPPPPPPPPRBBBBBBBB"},
        {"program by ISP, no bootloader", [](Flash& f) { Fill(f, 0, 4); }, "PPPPP..........................."},
        {"1 KB program by ISP", [](Flash& f) { Fill(f, 0, 31); }, "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"},
        {"jump to a missing bootloader, slot empty",
         [](Flash& f) {
             Fill(f, 0, 1);
             Word(f, 0, kJumpToBootloader);
             Fill(f, 23, 23);
             Word(f, kResetSlotWord, 0xFFFF);
         },
         "PP.....................P........"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flash flash;
        flash.fill(0xFF);
        c.content(flash);
        EXPECT_EQ(PageMapText(ClassifyPages(flash)), c.map);
    }
}

TEST(ChipSummary, ChipState)
{
    struct Case {
        ChipStateInputs in;
        const char* words;
    };
    const Case cases[] = {
        {{false, true, true, false, RunningProgram::Sleeping}, "ohne Versorgung"},
        {{true, true, false, false, RunningProgram::Sleeping}, "im Reset (RES an GND)"},
        {{true, true, true, false, RunningProgram::Unknown}, "im Programmiermodus"},
        {{true, true, false, true, RunningProgram::Unknown}, "im Reset, ISP durch Fuses gesperrt"},
        {{true, false, true, true, RunningProgram::Starting}, "startet"},
        {{true, false, false, false, RunningProgram::Nothing}, "kein Programm im Flash"},
        {{true, false, false, false, RunningProgram::Bootloader}, "im Bootloader"},
        {{true, false, false, false, RunningProgram::Sleeping}, "Programm schläft"},
        {{true, false, false, false, RunningProgram::Stopped}, "angehalten (Befehl nicht ausführbar)"},
        {{true, false, true, false, RunningProgram::Unknown}, "Programm läuft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_STREQ(ChipStateWords(StateOf(c.in)), c.words);
    }
    EXPECT_EQ(SupplyWords(false, false) + "|" + SupplyWords(true, false) + "|" + SupplyWords(false, true) + "|" +
                  SupplyWords(true, true),
              "aus|an, über RTS|an, über DTR|an, über RTS und DTR");
    EXPECT_EQ(SignatureWords({0x1E, 0x90, 0x07}), "1E 90 07 (ATtiny13)");
    EXPECT_EQ(SignatureWords({0x1E, 0x95, 0x0F}), "1E 95 0F");   // no part of the table: no name
}
