// The chip's serial programming interface on the virtual board, driven by
// the real ISP link on the virtual clock.
#include "board_fixture.h"

#include <vector>

TEST_F(BoardTest, ProgrammingEnableEchoesAndIsTraced)
{
    PowerUp();
    EXPECT_EQ(Enable(), 0x53);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Isp), "260.800 AC 53 00 00 -> 00 AC 53 00");
    EXPECT_TRUE(board->Isp().Enabled());
    EXPECT_EQ(Faults(), "");
}

TEST_F(BoardTest, ProgrammingEnableNeeds20MsAfterPowerUp)
{
    // The instruction starts with its first rising clock edge, 0.13 ms after
    // the wait (0.11 ms data set-up, 0.02 ms through the resistor).
    struct Case {
        double waitMs;
        int echo;
        const char* faults;
    };
    const Case cases[] = {
        {10, 0x00, "115.300 Programming Enable 10.130 ms after power-up or reset (needs 20 ms): out of sync\n"
                   "120.800 instruction out of sync: AC 53 00 00"},
        {19.86, 0x00, "125.160 Programming Enable 19.990 ms after power-up or reset (needs 20 ms): out of sync\n"
                      "130.660 instruction out of sync: AC 53 00 00"},
        {19.87, 0x53, ""},
        {150, 0x53, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitMs);
        const Row fresh(*this);
        PowerUp(c.waitMs);
        EXPECT_EQ(Enable(), c.echo);
        EXPECT_EQ(board->Isp().Enabled(), c.echo == 0x53);
        EXPECT_EQ(Faults(), c.faults);
    }
}

TEST_F(BoardTest, FreshChipAnswersReads)
{
    struct Case {
        int a, b, c, value;
    };
    const Case cases[] = {
        {0x30, 0x00, 0x00, 0x1E}, {0x30, 0x00, 0x01, 0x90}, {0x30, 0x00, 0x02, 0x07},  // signature
        {0x38, 0x00, 0x00, 0x52}, {0x38, 0x00, 0x01, 0x4A},                            // calibration
        {0x50, 0x00, 0x00, 0x6A}, {0x58, 0x08, 0x00, 0xFF}, {0x58, 0x00, 0x00, 0xFF},  // fuses, lock
        {0x20, 0x01, 0xFF, 0xFF}, {0xA0, 0x00, 0x3F, 0xFF}, {0xF0, 0x00, 0x00, 0x00},  // flash, EEPROM, busy
    };
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b << " " << c.c);
        EXPECT_EQ(Send(c.a, c.b, c.c, 0x00), c.value);
    }
    EXPECT_EQ(Faults(), "");
}

TEST_F(BoardTest, WritesAndReadsBackAFullImage)
{
    std::vector<std::uint8_t> image(5001, 0x00);
    for (int i = 0; i < 1024; ++i) image[i] = static_cast<std::uint8_t>((i * 37 + 11) ^ (i >> 5));
    board->GetChip().Memory().flash.fill(0x00);  // erase must set it to 0xFF first
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    Erase();
    NoProgress progress;
    IspWriteFlash(image.data(), image.size(), 1023, progress, false);
    std::vector<std::uint8_t> back;
    for (int word = 0; word < 512; ++word) {
        back.push_back(static_cast<std::uint8_t>(Send(0x20, word >> 8, word & 0xFF, 0x00)));
        back.push_back(static_cast<std::uint8_t>(Send(0x28, word >> 8, word & 0xFF, 0x00)));
    }
    EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin()));
    EXPECT_EQ(Faults(), "");
    EXPECT_FALSE(ComFault());
}

TEST_F(BoardTest, ImageBeyondTheFlashWrapsWithAFault)
{
    std::vector<std::uint8_t> image(5001, 0xFF);
    image[0] = 0x0F;
    image[1024] = 0xF5;  // page 32 lands on page 0
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    Erase();
    NoProgress progress;
    IspWriteFlash(image.data(), image.size(), 1024, progress, false);
    EXPECT_EQ(board->GetChip().Memory().flash[0], 0x05);
    EXPECT_NE(Faults().find("Write Program Memory Page: word address 0200 beyond the 1 KB flash"), std::string::npos)
        << Faults();
}

TEST_F(BoardTest, ProgrammingWithoutEraseOnlyClearsBits)
{
    const std::uint8_t before[] = {0xFF, 0xF0, 0x0F, 0x00, 0xAA};
    const std::uint8_t written[] = {0x3C, 0x3C, 0x3C, 0xFF, 0x55};
    const std::uint8_t after[] = {0x3C, 0x30, 0x0C, 0x00, 0x00};
    auto& flash = board->GetChip().Memory().flash;
    std::copy(std::begin(before), std::end(before), flash.begin() + 64);  // page 2
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    for (int i = 0; i < 5; ++i) Send(i % 2 ? 0x48 : 0x40, 0x00, i / 2, written[i]);
    Send(0x4C, 0x00, 0x20, 0x00);
    Delay(10);
    EXPECT_TRUE(std::equal(std::begin(after), std::end(after), flash.begin() + 64));
    EXPECT_EQ(flash[69], 0xFF);  // not loaded: stays
    EXPECT_EQ(Faults(), "");
}

TEST_F(BoardTest, FusesWriteAndReadBack)
{
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    EXPECT_TRUE(IspWriteFuses(0xEB, 0x79, false));
    EXPECT_EQ(Send(0x50, 0x00, 0x00, 0x00), 0x79);
    EXPECT_EQ(Send(0x58, 0x08, 0x00, 0x00), 0xEB);
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x79);
    EXPECT_EQ(board->GetChip().Memory().fuseHigh, 0xEB);
    EXPECT_EQ(Faults(), "");
}

TEST_F(BoardTest, InstructionDuringAWriteIsAFault)
{
    struct Case {
        const char* name;
        int a, b, c, d;   // the write
        double waitMs;    // before the next instruction
        bool fault;
    };
    const Case cases[] = {
        {"erase, no wait", 0xAC, 0x80, 0x00, 0x00, 0, true},
        {"erase, 4 ms", 0xAC, 0x80, 0x00, 0x00, 4.0, false},
        {"page, 4 ms", 0x4C, 0x00, 0x00, 0x00, 4.0, true},
        {"page, 4.5 ms", 0x4C, 0x00, 0x00, 0x00, 4.5, false},
        {"fuse, 4.4 ms", 0xAC, 0xA0, 0x62, 0x62, 4.4, true},
        {"EEPROM, 3.9 ms", 0xC0, 0x00, 0x05, 0x12, 3.9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        PowerUp();
        ASSERT_EQ(Enable(), 0x53);
        Send(c.a, c.b, c.c, c.d);
        // The write starts at its last falling edge (seen 0.02 ms late), 0.20 ms
        // before the transfer ends; the next instruction at its first rising
        // edge, 0.13 ms after the wait.
        Delay(c.waitMs - 0.33);
        Send(0x40, 0x00, 0x00, 0x00);  // load low byte of word 0 with 0x00
        Send(0x4C, 0x00, 0x10, 0x00);  // write page 1, after a long enough pause
        EXPECT_EQ(Faults().find("busy: Load Program Memory Page low started") != std::string::npos, c.fault)
            << Faults();
        EXPECT_EQ(board->GetChip().Memory().flash[32], c.fault ? 0xFF : 0x00);  // not carried out
    }
}

TEST_F(BoardTest, PollingWhileBusyIsNoFault)
{
    // Poll RDY/BSY shows the write; a read is data polling and gives 0xFF
    // until the write is done (avrdude polls fuse writes this way).
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    Erase();
    Send(0xAC, 0xA8, 0xFB, 0xFB);
    EXPECT_EQ(Send(0xF0, 0x00, 0x00, 0x00) & 1, 1);
    EXPECT_EQ(Send(0xF0, 0x00, 0x00, 0x00) & 1, 0);
    Send(0xAC, 0xA0, 0x62, 0x62);
    EXPECT_EQ(Send(0x50, 0x00, 0x00, 0x00), 0xFF);
    EXPECT_EQ(Send(0x50, 0x00, 0x00, 0x00), 0x62);
    EXPECT_EQ(Faults(), "");
}

TEST_F(BoardTest, PowerOffLosesThePageBuffer)
{
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    for (int w = 0; w < 16; ++w) Send(0x40, 0x00, w, 0x00);
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    Send(0x4C, 0x00, 0x00, 0x00);
    Delay(10);
    EXPECT_EQ(board->GetChip().Memory().flash[0], 0xFF);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Power).find("off") != std::string::npos, true);
    EXPECT_EQ(Faults(), "");
}

TEST_F(BoardTest, ResOpenGivesNoAnswer)
{
    board->SetResetJumper(ResetJumper::Open);
    PowerUp();
    EXPECT_EQ(Enable(), 0x00);
    EXPECT_EQ(IspReceived, 0x00);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Isp), "");
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Line).find("CTS"), std::string::npos);
    EXPECT_FALSE(board->Isp().Enabled());
}

TEST_F(BoardTest, EepromByteAndPageWrites)
{
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    Send(0xC0, 0x00, 0x05, 0x12);
    Delay(4.0);
    Send(0xC1, 0x00, 0x01, 0x34);
    Send(0xC1, 0x00, 0x02, 0x56);
    Send(0xC2, 0x00, 0x08, 0x00);  // page at byte 8
    Delay(4.0);
    const auto& e = board->GetChip().Memory().eeprom;
    EXPECT_EQ(e[5], 0x12);
    EXPECT_EQ(e[8], 0xFF);
    EXPECT_EQ(e[9], 0x34);
    EXPECT_EQ(e[10], 0x56);
    EXPECT_EQ(Send(0xA0, 0x00, 0x09, 0x00), 0x34);
    EXPECT_EQ(Faults(), "");
}

// The clock's high and low times must last more than two cycles of the
// chip's clock, as the fuses set it at the last reset. The link's normal
// pace (0.11 ms high) is too short only for 16 kHz ("128 kHz / 8").
TEST_F(BoardTest, ClockLevelsMustLastTwoCyclesOfTheChipsClock)
{
    const char* const missed =
        "TXD 1 held 0.110 ms, not more than two cycles of the chip's 16 kHz clock (0.125 ms): edge "
        "missed, out of sync";
    const struct {
        const char* name;
        int low;       // fuse low at power-up
        bool slow;     // the link's slow pace
        int echo;
        bool missed;
    } rows[] = {
        {"1.2 MHz", 0x6A, false, 0x53, false},
        {"128 kHz", 0x7B, false, 0x53, false},
        {"16 kHz", 0x6B, false, 0x00, true},
        {"16 kHz at the slow pace", 0x6B, true, 0x53, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Row fresh(*this);
        board->GetChip().Memory().fuseLow = static_cast<std::uint8_t>(row.low);
        IspSetSlowClock(row.slow);
        PowerUp();
        EXPECT_EQ(Enable(), row.echo);
        EXPECT_EQ(board->Isp().Enabled(), row.echo == 0x53);
        const std::string faults = Faults();
        EXPECT_EQ(faults.find(missed) != std::string::npos, row.missed) << faults;
        if (!row.missed) {
            EXPECT_EQ(faults, "");
        }
        IspSetSlowClock(false);
    }
}

TEST_F(BoardTest, ANewClockTakesEffectAtTheNextReset)
{
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    Send(0xAC, 0xA0, 0x00, 0x6B);  // Write Fuse bits: 128 kHz / 8
    Delay(10);
    EXPECT_EQ(Send(0x50, 0x00, 0x00, 0x00), 0x6B);  // still at the old clock
    EXPECT_EQ(Faults(), "");
    PowerUp();
    EXPECT_EQ(Enable(), 0x00);
    EXPECT_NE(Faults().find("16 kHz clock"), std::string::npos) << Faults();
}
