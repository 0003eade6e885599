#include "ispprog/core/fuse_presets.h"
#include "ispprog/core/isp_actions.h"
#include "isp/flash_image.h"
#include "isp/isp_part.h"
#include "serial/serial_line.h"
#include "tests/support/isp_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using Statuses = std::vector<std::string>;

class IspActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
        port.Take();
        std::fill(std::begin(FlashImage), std::end(FlashImage), 0);
        HighestAddress = 0;
    }
    std::string Trace() { return CollapseTransfers(port.Take()); }

    FakePort port;
    EchoChip chip;
    RecordingUi ui;
};

// The signature read after Programming Enable, before anything is erased
// or written.
const std::string kSignature = " 30 00 00 00 30 00 01 00 30 00 02 00";

std::string Hex(int v)
{
    char buf[12];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

TEST_F(IspActions, ProgramWritesEveryPageOfAFullFlash)
{
    for (int a = 0; a <= 0x3FF; ++a) FlashImage[a] = static_cast<std::uint8_t>(a * 7);
    HighestAddress = 0x3FF;
    chip.Attach(port);

    EXPECT_EQ(WriteLoadedImage(ui), IspOutcome::Done);

    std::string pages;
    for (int p = 0; p < 32; ++p) {
        for (int w = 0; w < 16; ++w) {
            const int a = 32 * p + 2 * w;
            pages += " 40 00 " + Hex(w) + " " + Hex(a * 7) + " 48 00 " + Hex(w) + " " + Hex((a + 1) * 7);
        }
        pages += " 4C " + Hex(p / 16) + " " + Hex(p % 16 * 16) + " 00 +20";
    }
    EXPECT_EQ(Trace(), "T0 R0 +100 R1 +150 AC 53 00 00 +10" + kSignature + " AC 80 00 00 +110" + pages +
                           " T0 D0 R0 +1000 R1");
    EXPECT_EQ(ui.statuses, Statuses{"  ok  "});
    EXPECT_EQ(ui.max, 32);
    ASSERT_EQ(ui.positions.size(), 33u);
    EXPECT_EQ(ui.positions[0], 1);
    EXPECT_EQ(ui.positions[31], 32);
    EXPECT_EQ(ui.positions.back(), 0);
    EXPECT_EQ(ui.processed, 1);
    EXPECT_TRUE(port.log->rts);
    EXPECT_FALSE(port.log->dtr);
    EXPECT_FALSE(port.log->brk);
}

// A chip that never answers (CTS always low).
struct SilentCase {
    const char* action;
    IspOutcome (*run)(SequenceUi&);
    const char* trace;
    Statuses statuses;
    bool rts, dtr;
    double ms;  // the whole run, trailing wait included
};

// Each sequence tries Programming Enable once more at the slow pace ("~"),
// after every line low for 100 ms and its own power-up steps again. Without
// the echo nothing is erased or written.
const SilentCase kSilent[] = {
    {"Programmieren", [](SequenceUi& ui) { return WriteLoadedImage(ui); },
     "T0 R0 +100 R1 +150 AC 53 00 T0 D0 R0 +100 T0 R0 +100 R1 +150 ~AC ~53 ~00 T0 D0 R0 +1000 R1",
     {" Fehler"}, true, false, 1630.75},
    {"Fuses programmieren", [](SequenceUi& ui) { return RunFuseProg(ui, "4,8 MHz"); },
     "R1 +200 AC 53 00 T0 D0 R0 +100 R1 +200 ~AC ~53 ~00 +10 R0 D0 +500 R1",
     {" ", "  Fehler"}, true, false, 1040.75},
    {"Löschen", [](SequenceUi& ui) { return RunErase(ui); },
     "R0 +500 R1 +150 AC 53 00 T0 D0 R0 +100 R0 +500 R1 +150 ~AC ~53 ~00 R0 T0",
     {}, false, true, 1630.75},
};

TEST_F(IspActions, SilentChip)
{
    for (const SilentCase& c : kSilent) {
        SCOPED_TRACE(c.action);
        RecordingUi one;
        const double start = port.clock.NowMs();
        const IspOutcome outcome = c.run(one);
        EXPECT_NEAR(port.clock.NowMs() - start, c.ms, 1e-6);
        EXPECT_EQ(Trace(), c.trace);
        EXPECT_EQ(one.statuses, c.statuses);
        EXPECT_EQ(port.log->rts, c.rts);
        EXPECT_EQ(port.log->dtr, c.dtr);
        EXPECT_EQ(outcome, IspOutcome::NoAnswer);
        EXPECT_TRUE(one.messages.empty());  // no word of the slow pace when it did not help
    }
}

struct PresetCase {
    const char* text;
    int high, low;
};

const PresetCase kPresets[] = {
    {"Default", 0xEB, 0x6A},     {"9,6 MHz", 0xEB, 0x7A},     {"9,6 MHz / 8", 0xEB, 0x6A},
    {"4,8 MHz", 0xEB, 0x79},     {"4,8 MHz / 8", 0xEB, 0x69}, {"128 kHz", 0xEB, 0x7B},
    {"128 kHz / 8", 0xEB, 0x6B},
    // The same presets as typed: a point for the comma, other case, blanks around.
    {"4.8 MHz", 0xEB, 0x79},     {"9.6 mhz / 8", 0xEB, 0x6A}, {" 4,8 MHz ", 0xEB, 0x79},
    {"128 KHZ", 0xEB, 0x7B},     {"default", 0xEB, 0x6A},
};

TEST_F(IspActions, FusePresetsSelectTheBytesSent)
{
    chip.Attach(port);
    for (const PresetCase& c : kPresets) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        RecordingUi one;
        EXPECT_EQ(RunFuseProg(one, c.text), IspOutcome::Done);
        EXPECT_EQ(Trace(), "R1 +200 AC 53 00 00 +10" + kSignature + " AC A8 " + Hex(c.high) + " " + Hex(c.high) +
                               " +10 AC A0 " + Hex(c.low) + " " + Hex(c.low) + " +20 R0 D0 +500 R1");
        EXPECT_EQ(one.statuses, (Statuses{" ", "   ok"}));
        EXPECT_EQ(one.processed, 1);
        EXPECT_EQ(HighFuse, c.high);
        EXPECT_EQ(LowFuse, c.low);
    }
}

// A text that names no preset is refused before anything reaches the chip:
// no other pair is written in its place.
TEST_F(IspActions, TextsThatNameNoPresetAreRefusedBeforeTheChipIsTouched)
{
    chip.Attach(port);
    for (const char* text : {"", "4,8MHz", "4.8", "1,2 MHz", "9,6 MHz /8", "4;8 MHz", "Default!"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        RecordingUi one;
        HighFuse = LowFuse = -1;
        EXPECT_EQ(RunFuseProg(one, text), IspOutcome::UnknownPreset);
        EXPECT_EQ(Trace(), "");
        EXPECT_EQ(one.statuses, (Statuses{" ", "  Fehler"}));
        EXPECT_EQ(HighFuse, -1);
        const std::string message = UnknownPresetMessage(text);
        EXPECT_EQ(message.rfind(std::string("\"") + text + "\" ist keine der Vorgaben", 0), 0u) << message;
        EXPECT_NE(message.find("nichts zum Chip gesendet"), std::string::npos);
        EXPECT_NE(message.find("\"4,8 MHz / 8\""), std::string::npos);
    }
}

// The port fails while the chip answers: never a success text at the end.
TEST_F(IspActions, PortFailureIsNeverReportedAsSuccess)
{
    struct Case {
        const char* action;
        long failAfterBits;  // 0: failing from the start
        IspOutcome (*run)(SequenceUi&);
        Statuses statuses;
    } cases[] = {
        {"Programmieren, during the pages", 8 * 40, [](SequenceUi& u) { return WriteLoadedImage(u); },
         {"  ok  ", " Fehler"}},
        {"Programmieren, from the start", -1, [](SequenceUi& u) { return WriteLoadedImage(u); },
         {" Fehler"}},
        {"Fuses, during the fuse writes", 8 * 6, [](SequenceUi& u) { return RunFuseProg(u, "Default"); },
         {" ", "   ok", "  Fehler"}},
        {"Fuses, from the start", -1, [](SequenceUi& u) { return RunFuseProg(u, "Default"); },
         {" ", "  Fehler"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
        EchoChip fresh;
        fresh.Attach(port, c.failAfterBits > 0 ? c.failAfterBits : 0);
        port.log->failing = c.failAfterBits < 0;
        HighestAddress = 0x3FF;
        RecordingUi one;
        EXPECT_EQ(c.run(one), IspOutcome::PortFailed);
        EXPECT_EQ(one.statuses, c.statuses);
        port.log->failing = false;
        port.log->cts = nullptr;
        port.Take();
    }
}

class HexFiles : public IspActions {
protected:
    void SetUp() override
    {
        IspActions::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("ispprog_test_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::filesystem::path dir;
};

struct ListLines : ListingBox {
    std::vector<std::string> lines{"earlier listing"};
    void Clear() override { lines.clear(); }
    void Append(const std::string& l) override { lines.push_back(l); }
    void AddToLast(const std::string& t) override { lines.back() += t; }
    int Count() const override { return static_cast<int>(lines.size()); }
};

TEST_F(HexFiles, CancelledDialogDoesNothing)
{
    ListLines listing;
    EXPECT_EQ(RunProgramHex(ui, &listing, ""), IspOutcome::Cancelled);
    EXPECT_EQ(port.Take(), "");
    EXPECT_TRUE(ui.statuses.empty());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(listing.lines, std::vector<std::string>{"earlier listing"});
}

TEST_F(HexFiles, RefusedFileIsReportedAndNothingIsSent)
{
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing", (dir / "nowhere.hex").string()},
        {"broken record", Write("broken.hex", ":10000000ZZ\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlashImage[0] = 0x12;
        FlashImage[40] = 0x34;
        HighestAddress = 77;
        ListLines listing;
        RecordingUi one;
        EXPECT_EQ(RunProgramHex(one, &listing, c.path), IspOutcome::FileRefused);
        EXPECT_EQ(port.Take(), "");
        ASSERT_EQ(one.messages.size(), 1u);
        EXPECT_NE(one.messages[0].find(c.path), std::string::npos) << one.messages[0];
        EXPECT_TRUE(one.statuses.empty());
        EXPECT_EQ(FlashImage[0], 0x12);
        EXPECT_EQ(FlashImage[40], 0x34);
        EXPECT_EQ(FlashImage[41], 0x00);
        EXPECT_EQ(HighestAddress, 77);
        EXPECT_EQ(listing.lines, std::vector<std::string>{"earlier listing"});
    }
}

TEST_F(HexFiles, LoadedFileIsListedAndWritten)
{
    const std::string path = Write("four.hex", ":0400000001020304F2\r\n:00000001FF\r\n");
    chip.Attach(port);
    ListLines listing;
    EXPECT_EQ(RunProgramHex(ui, &listing, path), IspOutcome::Done);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_GE(listing.lines.size(), 2u);
    EXPECT_EQ(listing.lines[1], "0000  01 02 03 04");
    EXPECT_EQ(ui.statuses, Statuses{"  ok  "});
    EXPECT_EQ(ui.processed, 2);
    EXPECT_EQ(ui.max, 1);
    EXPECT_EQ(ui.positions, (std::vector<int>{1, 0}));
    const std::string trace = Trace();
    const std::string head =
        "T0 R0 +100 R1 +150 AC 53 00 00 +10" + kSignature + " AC 80 00 00 +110 40 00 00 01 48 00 00 02 40 00 01 03";
    const std::string tail = " 48 00 0F FF 4C 00 00 00 +20 T0 D0 R0 +1000 R1";
    ASSERT_GT(trace.size(), head.size() + tail.size());
    EXPECT_EQ(trace.substr(0, head.size()), head);
    EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail);
}

// The chip ignores page address bits above its 32 pages: page 32 would land
// on page 0. Only the chip's pages are written, and a message box says so.
TEST_F(HexFiles, DataAboveTheChipIsNotWrittenAndTheUserIsTold)
{
    const std::string path = Write("big.hex", ":0400000001020304F2\r\n"
                                              ":1004000000000000000000000000000000000000EC\r\n"
                                              ":00000001FF\r\n");
    chip.Attach(port);
    ListLines listing;
    EXPECT_EQ(RunProgramHex(ui, &listing, path), IspOutcome::Done);
    EXPECT_EQ(HighestAddress, 0x40F);
    EXPECT_EQ(ui.max, 32);
    EXPECT_EQ(ui.statuses, Statuses{"  ok  "});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Das Programm enth\u00e4lt Daten bis Adresse 0x040F. Geschrieben wurden nur die "
                              "32 Seiten des Chips (ATtiny13, 1 KB, bis 0x03FF); der Rest wurde nicht geschrieben.");
    const std::string trace = Trace();
    EXPECT_NE(trace.find("4C 01 F0 00"), std::string::npos);  // page 31, the last
    EXPECT_EQ(trace.find("4C 02 00 00"), std::string::npos);  // never page 32
}

TEST_F(HexFiles, AFileWithoutDataIsRefused)
{
    const std::string path = Write("empty.hex", ":04000005000000CD2A\r\n:00000001FF\r\n");
    FlashImage[0] = 0x12;
    RecordingUi one;
    EXPECT_EQ(RunProgramHex(one, nullptr, path), IspOutcome::FileRefused);
    EXPECT_EQ(port.Take(), "");
    ASSERT_EQ(one.messages.size(), 1u);
    EXPECT_NE(one.messages[0].find("enth\u00e4lt keine Daten"), std::string::npos) << one.messages[0];
    EXPECT_EQ(FlashImage[0], 0x12);
}

}  // namespace

namespace {

const std::array<std::uint8_t, 3> kTiny85{0x1E, 0x93, 0x0B};

// The part a test made the link use is the ATtiny13 again afterwards.
struct OtherPart : IspActions {
    void TearDown() override { IspUsePart(Attiny13()); }
};

// The ATtiny85 takes pages of 64 bytes (32 words); its 8 KB are 128 pages,
// each write addressed by the page's first word.
TEST_F(OtherPart, ProgramWritesTheAttiny85sPages)
{
    for (int a = 0; a <= 0x1FFF; ++a) FlashImage[a] = static_cast<std::uint8_t>(a * 5);
    HighestAddress = 0x1FFF;
    chip.signature = kTiny85;
    chip.Attach(port);

    EXPECT_EQ(WriteLoadedImage(ui), IspOutcome::Done);

    EXPECT_EQ(IspPart().name, "ATtiny85");
    std::string pages;
    for (int p = 0; p < 128; ++p) {
        for (int w = 0; w < 32; ++w) {
            const int a = 64 * p + 2 * w;
            pages += " 40 00 " + Hex(w) + " " + Hex(a * 5) + " 48 00 " + Hex(w) + " " + Hex((a + 1) * 5);
        }
        pages += " 4C " + Hex(p * 32 >> 8) + " " + Hex(p * 32) + " 00 +20";
    }
    EXPECT_EQ(Trace(), "T0 R0 +100 R1 +150 AC 53 00 00 +10" + kSignature + " AC 80 00 00 +110" + pages +
                           " T0 D0 R0 +1000 R1");
    EXPECT_EQ(ui.max, 128);
    EXPECT_TRUE(ui.messages.empty());
}

// A signature that is no known part: nothing is erased or written, by any
// of the three sequences; the window's words name the three bytes.
TEST_F(OtherPart, AnUnknownSignatureIsRefusedBeforeAnyWrite)
{
    const std::array<std::uint8_t, 3> signatures[] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x1E, 0x95, 0x0F}};
    const struct {
        const char* action;
        IspOutcome (*run)(SequenceUi&);
        const char* tail;  // after the signature
    } actions[] = {
        {"Programmieren", [](SequenceUi& u) { return WriteLoadedImage(u); }, " T0 D0 R0 +1000 R1"},
        {"Löschen", [](SequenceUi& u) { return RunErase(u); }, " R0 T0"},
        {"Fuses programmieren", [](SequenceUi& u) { return RunFuseProg(u, "Default"); }, " +10 R0 D0 +500 R1"},
    };
    const std::string heads[] = {"T0 R0 +100 R1 +150", "R0 +500 R1 +150", "R1 +200"};
    for (const auto& sig : signatures) {
        for (std::size_t i = 0; i < std::size(actions); ++i) {
            SCOPED_TRACE(std::string(actions[i].action) + " " + SignatureText(sig));
            ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
            port.Take();
            EchoChip fresh;
            fresh.signature = sig;
            fresh.Attach(port);
            HighestAddress = 0x10;
            RecordingUi one;
            EXPECT_EQ(actions[i].run(one), IspOutcome::UnknownPart);
            EXPECT_EQ(Trace(), heads[i] + " AC 53 00 00 +10" + kSignature + actions[i].tail);
            EXPECT_EQ(IspLastSignature(), sig);
            EXPECT_TRUE(one.messages.empty());  // the window tells, from the outcome
            if (!one.statuses.empty()) {
                EXPECT_NE(one.statuses.back().find("Fehler"), std::string::npos);
            }
        }
        const std::string advice = UnknownSignatureAdvice(sig);
        EXPECT_NE(advice.find("Signatur " + SignatureText(sig)), std::string::npos) << advice;
        EXPECT_NE(advice.find("nichts gel\u00f6scht oder geschrieben"), std::string::npos) << advice;
        EXPECT_NE(advice.find("N\u00e4chster Schritt"), std::string::npos) << advice;
    }
    EXPECT_NE(UnknownSignatureAdvice({0, 0, 0}).find("kein Chip im Sockel"), std::string::npos);
}

// On the ATtiny25/45/85 a preset means the same clock: low, high and the
// extended byte are written; a clock the part lacks is refused.
TEST_F(OtherPart, FusesOfTheAttiny85)
{
    const struct {
        const char* preset;
        IspOutcome outcome;
        const char* writes;
    } rows[] = {
        {"Default", IspOutcome::Done, " AC A8 DF DF +10 AC A0 62 62 +10 AC A4 00 FF +20"},
        {"128 kHz", IspOutcome::Done, " AC A8 DF DF +10 AC A0 E4 E4 +10 AC A4 00 FF +20"},
        {"128 kHz / 8", IspOutcome::Done, " AC A8 DF DF +10 AC A0 64 64 +10 AC A4 00 FF +20"},
        {"9,6 MHz", IspOutcome::PresetNotForPart, " +10"},
        {"4,8 MHz / 8", IspOutcome::PresetNotForPart, " +10"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.preset);
        EchoChip fresh;
        fresh.signature = kTiny85;
        fresh.Attach(port);
        RecordingUi one;
        EXPECT_EQ(RunFuseProg(one, row.preset), row.outcome);
        EXPECT_EQ(Trace(), "R1 +200 AC 53 00 00 +10" + kSignature + row.writes + " R0 D0 +500 R1");
        EXPECT_EQ(one.statuses.back(), row.outcome == IspOutcome::Done ? "   ok" : "  Fehler");
    }
    const std::string message = PresetNotForPartMessage(IspPart(), "9,6 MHz");
    EXPECT_NE(message.find("ATtiny85"), std::string::npos) << message;
    EXPECT_NE(message.find("\"Default\", \"128 kHz\", \"128 kHz / 8\""), std::string::npos) << message;
}

TEST(FusePresetsPerPart, TheAttiny13KeepsItsPairsAndTheSiblingsTheirClocks)
{
    for (const FusePresetEntry& e : kFusePresets) {
        const std::optional<Fuses> f = PresetFuses(Attiny13(), e.text);
        ASSERT_TRUE(f);
        EXPECT_EQ((*f)[0], e.pair.low) << e.text;
        EXPECT_EQ((*f)[1], e.pair.high) << e.text;
    }
    EXPECT_EQ(PresetTextsFor(Attiny13()).size(), std::size(kFusePresets));
    for (const char* id : {"attiny25", "attiny45", "attiny85"}) {
        const Part& part = *PartByName(id);
        SCOPED_TRACE(part.name);
        const std::vector<const char*> texts = PresetTextsFor(part);
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()),
                  (std::vector<std::string>{"Default", "128 kHz", "128 kHz / 8"}));
        for (const char* text : {"128 kHz", "128 kHz / 8"}) {
            const Fuses f = *PresetFuses(part, text);
            EXPECT_EQ(SystemClockHz(part, f), SystemClockHz(Attiny13(), *PresetFuses(Attiny13(), text))) << text;
            EXPECT_TRUE(Programmed(part, "SPIEN", f));  // serial programming stays on
        }
        EXPECT_EQ(*PresetFuses(part, "Default"), part.freshFuses);
        EXPECT_EQ(*PresetFuses(part, "default"), part.freshFuses);
        EXPECT_EQ(PresetFuses(part, "anything else"), std::nullopt);
    }
}

}  // namespace
