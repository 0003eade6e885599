// The "Initialisieren" tab's sequences on the recording port and the
// virtual clock: bootloader and fuse installation, and the RC calibration.
#include "testbench/core/install.h"

#include "isp/flash_image.h"
#include "serial/serial_line.h"
#include "tests/support/isp_trace.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_workdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

std::string Hex2(int v)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

int Pattern(int address) { return (address * 7 + 3) & 0xFF; }

// A HEX file with data at every address from 0 to last, 16 bytes a record.
void WriteBootloader(int last)
{
    std::ofstream out(kBootloaderFile, std::ios::binary);
    for (int at = 0; at <= last; at += 16) {
        const int count = std::min(16, last - at + 1);
        int sum = count + (at >> 8) + (at & 0xFF);
        std::string line = ":" + Hex2(count) + Hex2(at >> 8) + Hex2(at) + "00";
        for (int k = 0; k < count; ++k) {
            line += Hex2(Pattern(at + k));
            sum += Pattern(at + k);
        }
        out << line << Hex2(-sum) << "\r\n";
    }
    out << ":00000001FF\r\n";
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct TestbenchInstall : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1);
        SetTimeouts(300);
        fake.Take();
    }
    TempWorkDir dir;
    FakePort fake;
    RecordingUi ui;
};

// The closing part every run shares once the fuse step has begun.
constexpr const char* kFuseTail = "+20 R0 T0 D0 +500 P R1 D1 T0 D0 R0 +500 R1 D1";

TEST_F(TestbenchInstall, ChipThatNeverAnswersGetsNeitherFlashNorFuses)
{
    WriteBootloader(0x1F);
    InstallBootloader(ui);

    EXPECT_EQ(CollapseTransfers(fake.Take()),
              "T0 D0 R0 +1000 R1 +150 AC 53 00 "          // flash step: no echo,
              "T0 D0 R0 +100 T0 D0 R0 +1000 R1 +150 ~AC ~53 ~00 "  // nor at the slow pace
              "R0 D0 T0 +500 R1 +200 AC 53 00 "           // fuse step: no echo,
              "T0 D0 R0 +100 R0 D0 T0 +500 R1 +200 ~AC ~53 ~00 "   // nor at the slow pace
              "+10 R0 T0 D0 +500 P R1 D1 T0 D0 R0 +500 R1 D1");
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{" ", "  ........  ", "  Fehler", "  Fehler"}));
    EXPECT_TRUE(fake.log->rts);
    EXPECT_TRUE(fake.log->dtr);
    EXPECT_FALSE(fake.log->brk);
    EXPECT_EQ(ui.positions, std::vector<int>{0});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(HighFuse, 0xEB);
    EXPECT_EQ(LowFuse, 0x79);
}

// The signature read after each Programming Enable, before anything is
// erased or written.
const std::string kSignature = " 30 00 00 00 30 00 01 00 30 00 02 00";

TEST_F(TestbenchInstall, OnePageRunInFull)
{
    EchoChip chip;
    chip.Attach(fake);
    WriteBootloader(0x1F);
    InstallBootloader(ui);

    std::string page;
    for (int w = 0; w < 16; ++w)
        page += " 40 00 " + Hex2(w) + " " + Hex2(Pattern(2 * w)) + " 48 00 " + Hex2(w) + " " +
                Hex2(Pattern(2 * w + 1));
    EXPECT_EQ(CollapseTransfers(fake.Take()),
              "T0 D0 R0 +1000 R1 +150 AC 53 00 00 +10" + kSignature + " AC 80 00 00 +210" + page +
                  " 4C 00 00 00 +20 P T0 D0 R0 +500 "
                  "R0 D0 T0 +500 R1 +200 AC 53 00 00 +10" + kSignature + " AC A8 EB EB +20 AC A0 79 79 " +
                  kFuseTail);
    EXPECT_EQ(ui.statuses,
              (std::vector<std::string>{" ", "  ........  ", "   ok", "   ok"}));
    EXPECT_EQ(ui.positions, (std::vector<int>{1, 0}));
    EXPECT_EQ(ui.processed, 2);
}

struct PageCase {
    int last;            // highest address in the file
    int pages;
    const char* lastPageWrite;
    bool told;           // the user hears that data was left out
};

TEST_F(TestbenchInstall, PagesFollowTheHighestAddressUpToTheChipsFlash)
{
    const PageCase cases[] = {
        {0x2E0, 24, "4C 01 70 00", false},
        {0x3FF, 32, "4C 01 F0 00", false},
        {0x7FF, 32, "4C 01 F0 00", true},   // beyond the chip's 1 KB
        {5000, 32, "4C 01 F0 00", true},    // the image's last byte
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.last);
        EchoChip chip;
        chip.Attach(fake);
        ui = RecordingUi{};
        WriteBootloader(c.last);
        InstallBootloader(ui);

        const std::string trace = CollapseTransfers(fake.Take());
        EXPECT_EQ(Count(trace, " +20 P"), c.pages);  // each page ends so
        EXPECT_NE(trace.find(std::string(c.lastPageWrite) + " +20 P"), std::string::npos);
        EXPECT_EQ(ui.max, c.pages);
        EXPECT_EQ(ui.statuses.back(), "   ok");
        ASSERT_EQ(ui.messages.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_NE(ui.messages[0].find("nicht geschrieben"), std::string::npos);
        }
    }
}

TEST_F(TestbenchInstall, UnreadableFileSendsNothingAndKeepsTheImage)
{
    struct Case {
        const char* name;
        const char* content;  // null: no file
    } cases[] = {{"missing", nullptr}, {"refused", ":10000000ZZ\r\n:00000001FF\r\n"},
                 {"without data", ":00000001FF\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(kBootloaderFile);
        if (c.content) std::ofstream(kBootloaderFile, std::ios::binary) << c.content;
        for (int i = 0; i < kFlashImageSize; ++i) FlashImage[i] = static_cast<std::uint8_t>(i);
        HighestAddress = 0x123;
        ui = RecordingUi{};

        InstallBootloader(ui);

        EXPECT_EQ(fake.Take(), "");
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].find("VTQT417.hex"), std::string::npos);
        EXPECT_NE(ui.messages[0].find(dir.Path().string()), std::string::npos);
        EXPECT_EQ(ui.statuses, (std::vector<std::string>{" ", "  Fehler"}));
        EXPECT_EQ(HighestAddress, 0x123);
        for (int i = 0; i < kFlashImageSize; ++i)
            ASSERT_EQ(FlashImage[i], static_cast<std::uint8_t>(i)) << i;
    }
}

TEST_F(TestbenchInstall, PortFailingLateIsNotReportedAsOk)
{
    // 176 transfers for one page (the signature read twice among them): the
    // port fails with the very last bit, after the fuse step has already
    // shown "   ok".
    EchoChip chip;
    chip.Attach(fake, 176 * 8);
    WriteBootloader(0x1F);
    InstallBootloader(ui);

    ASSERT_GE(ui.statuses.size(), 2u);
    EXPECT_EQ(ui.statuses[ui.statuses.size() - 2], "   ok");
    EXPECT_EQ(ui.statuses.back(), "  Fehler");
}

// The stream, a restart, the upload's entry with its one read of the
// greeting, a restart again. Nothing greets on the recording port: the
// stream is not confirmed.
TEST_F(TestbenchInstall, CalibrationStreamThenTheBootloadersGreeting)
{
    const double start = fake.clock.NowMs();
    EXPECT_EQ(CalibrateOscillator(ui), CalibrationOutcome::NoGreeting);
    std::string expected = "R1 D1 +100 WFF";
    for (int i = 0; i < 20; ++i) expected += " W00 +20";
    const std::string restart = " R0 D0 +100 R1 D1 +100 D0";
    EXPECT_EQ(fake.Take(), expected + restart + " P R0 +400 T1 +10 R1 D1 +100 T0 +301 r-" + restart);
    // 100 + 400 stream, 200 restart, 510 entry, 301 read time-out, 200 restart.
    EXPECT_NEAR(fake.clock.NowMs() - start, 1711, 1e-6);
    EXPECT_EQ(ui.statuses, std::vector<std::string>{"  Fehler"});
    EXPECT_TRUE(fake.log->rts);
    EXPECT_FALSE(fake.log->dtr);
    EXPECT_NE(CalibrationNotConfirmedMessage(false).find("jumper is on RES at GND"), std::string::npos);
}

TEST_F(TestbenchInstall, CalibrationWithoutAWorkingPort)
{
    struct Case {
        const char* name;
        bool closed, failing;
    } cases[] = {{"port gone", false, true}, {"no port open", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closed) CloseCom();
        fake.log->failing = c.failing;
        ui = RecordingUi{};
        CalibrateOscillator(ui);
        EXPECT_EQ(ui.statuses.front(), "  Fehler");
        EXPECT_EQ(ui.statuses.back(), "  Fehler");
    }
}

}  // namespace

namespace {

// korvatest is for the ATtiny13: another chip, known or not, is refused
// after its signature, before anything is erased or written, and the fuse
// step does not run.
TEST_F(TestbenchInstall, AnotherChipIsRefusedByName)
{
    const struct {
        std::array<std::uint8_t, 3> signature;
        const char* named;
    } rows[] = {
        {{0x1E, 0x93, 0x0B}, "ein ATtiny85"},
        {{0x1E, 0x91, 0x08}, "ein ATtiny25"},
        {{0x00, 0x00, 0x00}, "Signatur 00 00 00"},
        {{0x1E, 0x95, 0x0F}, "Signatur 1E 95 0F"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.named);
        EchoChip chip;
        chip.signature = row.signature;
        chip.Attach(fake);
        WriteBootloader(0x1F);
        ui = RecordingUi{};
        const InstallResult r = InstallBootloader(ui);
        EXPECT_EQ(OutcomeOf(r), InstallOutcome::WrongPart);
        EXPECT_EQ(IspLastSignature(), row.signature);
        const std::string trace = CollapseTransfers(fake.Take());
        EXPECT_EQ(trace, "T0 D0 R0 +1000 R1 +150 AC 53 00 00 +10" + kSignature +
                             " T0 D0 R0 +500 R1 D1");  // no erase, no page, no fuse
        EXPECT_EQ(ui.statuses, (std::vector<std::string>{" ", "  ........  ", "  Fehler"}));
        const std::string message = WrongPartMessage(IspLastSignature());
        EXPECT_NE(message.find(row.named), std::string::npos) << message;
        EXPECT_NE(message.find("nichts gel\u00f6scht oder geschrieben"), std::string::npos) << message;
    }
    IspUsePart(Attiny13());
}

}  // namespace
