// The USB adapter of the virtual board (board/usb_adapter.h): its setting,
// and what the PC sees through it: line changes and CTS requests cost
// their round trips on the board's clock, ch340 and pl2303 answer CTS from
// their last report, received bytes come per USB packet.
#include "board_fixture.h"

#include "board/usb_adapter.h"
#include "tests/support/adapter_kinds.h"

namespace {

TEST(AdapterSetting, ParsesKindRoundTripAndOptions)
{
    const struct {
        const char* text;
        bool ok;
        AdapterKind kind;
        double ms;
        bool named, locked;
    } rows[] = {
        {"native", true, AdapterKind::Native, 1, true, false},
        {"ftdi", true, AdapterKind::Ftdi, 1, true, false},
        {"ch340:0.5", true, AdapterKind::Ch340, 0.5, true, false},
        {"pl2303:2,unnamed", true, AdapterKind::Pl2303, 2, false, false},
        {"ftdi,locked,unnamed", true, AdapterKind::Ftdi, 1, false, true},
        {"cp210x,locked", false, {}, 0, false, false},   // only an FTDI has the timer
        {"native:1", false, {}, 0, false, false},
        {"ch340:0", false, {}, 0, false, false},
        {"ch340:x", false, {}, 0, false, false},
        {"ch341", false, {}, 0, false, false},
        {"unknown", false, {}, 0, false, false},
        {"ftdi,", false, {}, 0, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        AdapterModel m;
        m.roundTrip = 7;
        std::string error;
        EXPECT_EQ(ParseAdapter(row.text, m, error), row.ok);
        if (!row.ok) {
            EXPECT_EQ(m.roundTrip, 7);   // unchanged
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(m.kind, row.kind);
        EXPECT_EQ(m.roundTrip, MsToNs(row.ms));
        EXPECT_EQ(m.named, row.named);
        EXPECT_EQ(m.latencyLocked, row.locked);
    }
    // Every kind the board models by its name; the refusal names them all.
    for (const std::string& name : EveryModelledAdapter()) {
        AdapterModel m;
        std::string error;
        EXPECT_TRUE(ParseAdapter(name, m, error)) << error;
        EXPECT_STREQ(AdapterName(m.kind), name.c_str());
        ParseAdapter("ch341", m, error);
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

class AdapterBoard : public BoardTest {
protected:
    void Use(const char* text)
    {
        AdapterModel m;
        std::string error;
        ASSERT_TRUE(ParseAdapter(text, m, error)) << error;
        board->SetAdapter(m);
        Close();
        ASSERT_EQ(Open("COM1:9600,N,8,1", 30), 1);
    }
};

TEST_F(AdapterBoard, LineChangesAndCtsRequestsCostTheirRoundTrips)
{
    const struct {
        const char* adapter;
        double dtr, brk, cts;   // ms each operation takes
    } rows[] = {
        {"native", 0, 0, 0},  {"ftdi", 1, 1, 1},     {"cp210x", 1, 1, 1},
        {"ch340", 1, 2, 0},   {"pl2303", 1, 1, 0},   {"cdc", 1, 1, 0},
        {"ftdi:0.25", 0.25, 0.25, 0.25},
    };
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.emplace_back(row.adapter);
    ExpectRowForEveryKind(texts);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.adapter);
        Use(row.adapter);
        double t = TimeRead();
        SetDtr(1);
        EXPECT_NEAR(TimeRead() - t, row.dtr, 1e-9);
        t = TimeRead();
        SetDtr(1);   // a change that changes nothing still goes to the device
        EXPECT_NEAR(TimeRead() - t, row.dtr, 1e-9);
        t = TimeRead();
        SetTxd(1);
        EXPECT_NEAR(TimeRead() - t, row.brk, 1e-9);
        t = TimeRead();
        GetCts();
        EXPECT_NEAR(TimeRead() - t, row.cts, 1e-9);
        SetTxd(0);
        AdapterKind kind{};
        ASSERT_TRUE(AdapterFromName(AdapterKindName(row.adapter), kind));
        EXPECT_EQ(ComAdapter(), kind);   // the tools learn the kind, as from a Linux driver
    }
    Use("ch340,unnamed");
    EXPECT_EQ(ComAdapter(), AdapterKind::Unknown);
}

// A byte that reached the adapter 2.5 ms from now: the PC reads it at
// once on its own UART, at the next 1 ms frame through most adapters, at
// the next tick of an FTDI chip's latency timer (1 ms once lowered, 16 ms
// when it may not be): the port opened 2 ms ago (its DTR and RTS off).
TEST_F(AdapterBoard, ReceivedBytesComePerUsbPacket)
{
    const struct {
        const char* adapter;
        double readAfter;
    } rows[] = {{"native", 2.5}, {"cp210x", 3}, {"ftdi", 3}, {"ftdi,locked", 14}, {"ch340", 3}, {"pl2303", 3}, {"cdc", 3}};
    std::vector<std::string> texts;
    for (const auto& row : rows) texts.emplace_back(row.adapter);
    ExpectRowForEveryKind(texts);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.adapter);
        Use(row.adapter);
        const double t = TimeRead();
        board->QueueToPc(0x41, board->Now() + MsToNs(2.5));
        EXPECT_EQ(InBufferCount(), 0);
        EXPECT_EQ(ReadByte(), 0x41);
        EXPECT_NEAR(TimeRead() - t, row.readAfter, 1e-9);
    }
}

// Windows' CDC driver sends the line state only when DTR is set: an RTS
// change alone costs nothing and never reaches the board, the next DTR
// setting carries it. The serial line unit therefore sets DTR again after
// each RTS change where the kind is cdc or not known, and the supply follows.
TEST_F(AdapterBoard, ACdcAdapterSendsRtsOnlyWithDtr)
{
    const auto power = [&] {   // the supply's changes, without their times
        std::string text;
        for (const TraceEvent& e : board->GetTrace().Events())
            if (e.kind == TraceKind::Power) text += e.text + " ";
        return text;
    };
    AdapterModel m;
    std::string error;
    ASSERT_TRUE(ParseAdapter("cdc", m, error)) << error;
    board->SetAdapter(m);
    Close();
    OpenError openError;
    std::unique_ptr<PortBackend> port = BoardOpener(*board)("virtual", openError);
    ASSERT_TRUE(port) << openError.text;
    double t = TimeRead();
    ASSERT_EQ(port->SetRts(true), 0);
    EXPECT_EQ(TimeRead() - t, 0);
    EXPECT_FALSE(board->Rts());
    EXPECT_FALSE(board->Powered());
    ASSERT_EQ(port->SetDtr(false), 0);   // DTR unchanged: the line state still goes out
    EXPECT_NEAR(TimeRead() - t, 1, 1e-9);
    EXPECT_TRUE(board->Rts());
    EXPECT_TRUE(board->Powered());
    // DTR on and RTS off in one transfer: the supply never drops.
    ASSERT_EQ(port->SetRts(false), 0);
    ASSERT_EQ(port->SetDtr(true), 0);
    EXPECT_FALSE(board->Rts());
    EXPECT_TRUE(board->Dtr());
    EXPECT_EQ(power(), "on ");
    port.reset();

    // Through the serial line unit, named or not.
    for (const char* adapter : {"cdc", "cdc,unnamed"}) {
        SCOPED_TRACE(adapter);
        Use(adapter);
        board->GetTrace().Clear();
        t = TimeRead();
        SetRts(1);
        EXPECT_NEAR(TimeRead() - t, 1, 1e-9);   // DTR set again: one transfer
        EXPECT_TRUE(board->Rts());
        EXPECT_TRUE(board->Powered());
        SetRts(0);
        EXPECT_FALSE(board->Powered());
        EXPECT_EQ(power(), "on off ");
    }
}

// A virtual clock on which every fifth busy wait overshoots by 0.1 ms, as
// when the process loses the processor in the middle of a line change.
class HeldUpClock : public VirtualClock {
public:
    void Spin(double ms) override { VirtualClock::Spin(++spins_ % 5 == 0 ? ms + 0.1 : ms); }

private:
    long spins_ = 0;
};

class HeldUpBoard : public ::testing::Test, protected VirtualBoardFixture<HeldUpClock> {
protected:
    void SetUp() override { UseTestEnvironment(); }
    void TearDown() override { Close(); }
    friend RowScope<HeldUpBoard>;
};

// Whatever the round trip, also far below the board's 0.02 ms filter, and
// with changes held up now and then, every clock level the link sets lasts
// at least the pace on the board, and the flash gets what was sent.
TEST_F(HeldUpBoard, EveryClockLevelLastsThePaceWhateverTheRoundTrip)
{
    std::vector<std::uint8_t> image(256);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (const char* adapter : {"native", "ftdi:0.001", "ftdi:0.01", "cp210x:0.005", "ch340:0.01", "ch340:0.015",
                                "pl2303:0.019", "cdc:0.01", "ftdi:0.01,unnamed", "ch340:0.3", "ch340"}) {
        SCOPED_TRACE(adapter);
        const RowScope<HeldUpBoard> row(*this);
        NewBoard();
        AdapterModel m;
        std::string error;
        ASSERT_TRUE(ParseAdapter(adapter, m, error)) << error;
        board->SetAdapter(m);
        ASSERT_EQ(Open("COM1:9600,N,8,1", 30), 1);
        ASSERT_TRUE(IspEnableEcho([] {
            IspPowerOff();
            Delay(100);
            SetRts(1);
            Delay(150);
        }));
        IspEnableFinish();
        Delay(10);
        IspChipErase();
        NoProgress progress;
        ASSERT_TRUE(IspWriteFlash(image.data(), image.size(), 255, progress, false));
        EXPECT_TRUE(std::equal(image.begin(), image.end(), board->GetChip().Memory().flash.begin()));
        EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
        double shortest = 1e9, last = -1;
        for (const TraceEvent& e : board->GetTrace().Events()) {
            if (e.kind != TraceKind::Line || e.text.rfind("TXD", 0) != 0) continue;
            if (last >= 0) shortest = std::min(shortest, e.Ms() - last);
            last = e.Ms();
        }
        EXPECT_GE(shortest, IspPace() - 1e-6);
    }
}

}  // namespace
