// The part table against the data sheets: signatures, memories, and what
// the fuses select.
#include "parts/part.h"

#include <gtest/gtest.h>

namespace {

TEST(Parts, SignaturesAndMemoriesAsTheDataSheetsGiveThem)
{
    struct Row {
        std::array<std::uint8_t, 3> signature;
        const char* name;
        int flash, page, pages, eeprom, fuseBytes;
    };
    const Row rows[] = {
        {{0x1E, 0x90, 0x07}, "ATtiny13", 1024, 32, 32, 64, 2},
        {{0x1E, 0x91, 0x08}, "ATtiny25", 2048, 32, 64, 128, 3},
        {{0x1E, 0x92, 0x06}, "ATtiny45", 4096, 64, 64, 256, 3},
        {{0x1E, 0x93, 0x0B}, "ATtiny85", 8192, 64, 128, 512, 3},
    };
    ASSERT_EQ(Parts().size(), std::size(rows));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Part* p = PartBySignature(r.signature);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name, r.name);
        EXPECT_EQ(p->flashBytes, r.flash);
        EXPECT_EQ(p->flashPageBytes, r.page);
        EXPECT_EQ(p->FlashPages(), r.pages);
        EXPECT_EQ(p->eepromBytes, r.eeprom);
        EXPECT_EQ(p->fuseBytes, r.fuseBytes);
        EXPECT_EQ(PartByName(p->id), p);
        EXPECT_EQ(PartByName(p->name), p);
    }
    EXPECT_EQ(&Attiny13(), &Parts()[0]);
}

TEST(Parts, NoChipAndUnknownChipsAreNoPart)
{
    for (const auto& s : {std::array<std::uint8_t, 3>{0, 0, 0}, {0xFF, 0xFF, 0xFF}, {0x1E, 0x90, 0x06},
                          {0x1E, 0x95, 0x0F}})
        EXPECT_EQ(PartBySignature(s), nullptr);
    EXPECT_EQ(PartByName("attiny2313"), nullptr);
    EXPECT_EQ(PartByName(""), nullptr);
}

TEST(Parts, FusesSelectClockStartUpAndSelfProgramming)
{
    struct Row {
        const char* part;
        Fuses fuses;
        double hz;
        double startUpMs;
        bool selfProgramming;
    };
    const Row rows[] = {
        {"attiny13", {0x6A, 0xFF, 0xFF}, 1.2e6, 64, false},  // fresh
        {"attiny13", {0x79, 0xEB, 0xFF}, 4.8e6, 64, true},   // the kit's fuses
        {"attiny13", {0x7A, 0xFF, 0xFF}, 9.6e6, 64, false},
        {"attiny13", {0x63, 0xFF, 0xFF}, 16e3, 0, false},    // 128 kHz / 8, SUT 00
        {"attiny13", {0x74, 0xFF, 0xFF}, 0, 4, false},       // external clock
        {"attiny85", {0x62, 0xDF, 0xFF}, 1e6, 64, false},    // fresh
        {"attiny85", {0xE2, 0xDF, 0xFE}, 8e6, 64, true},
        {"attiny85", {0xF1, 0xDF, 0xFF}, 16e6, 64, false},   // PLL, SUT 11 reserved
        {"attiny85", {0xD4, 0xDF, 0xFF}, 128e3, 4, false},
        {"attiny25", {0xE0, 0xDF, 0xFF}, 0, 64, false},      // external clock
        {"attiny45", {0xEF, 0xDF, 0xFF}, 0, 64, false},      // crystal: the board has none
    };
    for (const Row& r : rows) {
        const Part& p = *PartByName(r.part);
        SCOPED_TRACE(std::string(r.part) + " low " + std::to_string(r.fuses[0]));
        EXPECT_DOUBLE_EQ(SystemClockHz(p, r.fuses), r.hz);
        EXPECT_DOUBLE_EQ(StartUpMs(p, r.fuses), r.startUpMs);
        EXPECT_EQ(Programmed(p, "SELFPRGEN", r.fuses), r.selfProgramming);
    }
}

TEST(Parts, FieldsNameTheirBits)
{
    const Fuses kit{0x79, 0xEB, 0xFF};
    EXPECT_EQ(FieldValue(Attiny13(), "CKSEL", kit), 0x1);
    EXPECT_EQ(FieldValue(Attiny13(), "SUT", kit), 0x2);
    EXPECT_EQ(FieldValue(Attiny13(), "BODLEVEL", kit), 0x1);
    EXPECT_EQ(FieldValue(Attiny13(), "CKOUT", kit), 0xFF);   // the ATtiny13 has none
    EXPECT_FALSE(Programmed(Attiny13(), "CKOUT", kit));
    EXPECT_EQ(ClockOf(Attiny13(), kit)->calibration, 1);    // 4.8 MHz: the second byte
    // Every field's bits lie in a byte the part has, and no two overlap.
    for (const Part& p : Parts()) {
        std::uint8_t used[3] = {};
        for (const FuseField& f : p.fuseFields) {
            SCOPED_TRACE(std::string(p.name) + " " + std::string(f.name));
            ASSERT_LT(static_cast<int>(f.byte), p.fuseBytes);
            EXPECT_EQ(used[static_cast<int>(f.byte)] & f.mask, 0);
            used[static_cast<int>(f.byte)] |= f.mask;
        }
    }
}

}  // namespace
