// The board's lines, supply and port: short pulses, unplugging, reads.
#include "board_fixture.h"
#include "tests/support/recording_port.h"

#include <cerrno>
#include <functional>

TEST_F(BoardTest, LevelsShorterThan20UsAreFaults)
{
    const char* const notSeen = ", not seen by the chip (needs 0.020 ms)";
    struct Case {
        const char* name;
        std::function<void()> pulse;
        std::string faults;
    };
    const Case cases[] = {
        {"clock 10 us", [] { SetTxd(1); Delay(0.010); SetTxd(0); }, std::string("250.010 TXD 1 held 0.010 ms") + notSeen},
        {"clock 19 us", [] { SetTxd(1); Delay(0.019); SetTxd(0); }, std::string("250.019 TXD 1 held 0.019 ms") + notSeen},
        {"clock 20 us", [] { SetTxd(1); Delay(0.020); SetTxd(0); }, ""},
        {"data 5 us, no clock", [] { SetDtr(1); Delay(0.005); SetDtr(0); }, ""},
        {"data 5 us across a clock edge",
         [] { SetDtr(1); Delay(0.002); SetTxd(1); Delay(0.003); SetDtr(0); Delay(0.1); SetTxd(0); },
         std::string("250.005 DTR 1 held 0.005 ms across a clock edge") + notSeen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        PowerUp();
        c.pulse();
        Delay(1);
        EXPECT_EQ(Faults(), c.faults);
    }
}

TEST_F(BoardTest, AStrayShortClockPulseIsAFaultButHarmless)
{
    PowerUp();
    IspTransfer(0xAC);
    SetTxd(1);  // a stray pulse too short to be seen: no harm to the framing
    Delay(0.005);
    SetTxd(0);
    Delay(0.1);
    IspTransfer(0x53);
    IspTransfer(0x00);
    EXPECT_EQ(IspReceived, 0x53);
    EXPECT_NE(Faults(), "");
}

TEST_F(BoardTest, UnplugMakesEveryOperationFail)
{
    struct Case {
        const char* name;
        double atMs;  // < 0: now
    };
    const Case cases[] = {{"now", -1}, {"during a transfer", 251}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        PowerUp();
        if (c.atMs < 0)
            board->SetUnplugged(true);
        else
            board->UnplugAt(MsToNs(c.atMs));
        EXPECT_FALSE(ComFault());
        IspTransfer(0xAC);
        EXPECT_TRUE(ComFault());
        EXPECT_EQ(GetCts(), 0);
        EXPECT_EQ(ReadByte(), -1);
        EXPECT_EQ(InBufferCount(), 0);
        EXPECT_FALSE(board->Powered());
        EXPECT_EQ(OpenCom("COM1:9600,N,8,1"), 0);
        EXPECT_EQ(ComLastError(), "virtual board: unplugged");
        board->SetUnplugged(false);
        EXPECT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
    }
}

TEST_F(BoardTest, DeadPortReportsErrorsThroughTheBackend)
{
    CloseCom();
    OpenError error;
    auto port = BoardOpener(*board)("virtual", error);
    ASSERT_TRUE(port);
    EXPECT_EQ(BoardOpener(*board)("virtual", error), nullptr);
    EXPECT_EQ(error.text, "virtual board: in use by another port");
    EXPECT_EQ(error.code, 0);
    board->SetUnplugged(true);
    board->SetUnplugged(false);  // plugged back: the old port stays dead
    int value = 0;
    bool cts = true;
    EXPECT_EQ(port->Configure(9600), ENODEV);
    EXPECT_EQ(port->Write(0x41), ENODEV);
    EXPECT_EQ(port->Read(value), ENODEV);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(port->Purge(), ENODEV);
    EXPECT_EQ(port->InQueue(value), ENODEV);
    EXPECT_EQ(port->SetDtr(true), ENODEV);
    EXPECT_EQ(port->SetRts(true), ENODEV);
    EXPECT_EQ(port->SetBreak(true), ENODEV);
    EXPECT_EQ(port->GetCts(cts), ENODEV);
    EXPECT_FALSE(cts);
}

TEST_F(BoardTest, ReadWaitsOnTheBoardsClock)
{
    SetTimeouts(300);  // read waits 301 ms
    const double t0 = TimeRead();
    EXPECT_EQ(ReadByte(), -1);
    EXPECT_DOUBLE_EQ(TimeRead() - t0, 301);
    board->QueueToPc(0x69, board->Now() + 5 * kNsPerMs);
    EXPECT_EQ(InBufferCount(), 0);
    EXPECT_EQ(ReadByte(), 0x69);
    EXPECT_DOUBLE_EQ(TimeRead() - t0, 306);
    SendByte(0x41);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Byte), "306.000 read 69\n306.000 sent 41 @9600");
}

TEST_F(BoardTest, SupplyFollowsRtsOrDtr)
{
    SetRts(1);
    SetDtr(1);
    SetRts(0);
    Delay(1);
    SetDtr(0);
    Delay(1);
    SetRts(1);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Power), "0.000 on\n1.000 off\n2.000 on");
}

TEST_F(BoardTest, RunningProgramGetsTheSerialSide)
{
    // A stand-in for the bootloader: greets at start, echoes PB1 = break.
    struct Echo : ProgramSide {
        VirtualBoard* board = nullptr;
        std::string log;
        void Start(BoardNs at) override
        {
            log += "start " + FormatMs(NsToMs(at)) + ";";
            board->QueueToPc(0x69, at + kNsPerMs);
        }
        void Stop(BoardNs at) override { log += "stop " + FormatMs(NsToMs(at)) + ";"; }
        void ByteFromPc(BoardNs at, std::uint8_t value, long baud) override
        {
            log += "byte " + std::to_string(value) + " " + std::to_string(baud) + " " + FormatMs(NsToMs(at)) + ";";
        }
        bool Pb1(BoardNs) override { return board->Break(); }
    };
    auto side = std::make_unique<Echo>();
    Echo& echo = *side;
    echo.board = board.get();
    board->SetProgramSide(std::move(side));
    board->SetResetJumper(ResetJumper::Open);
    SetRts(1);
    EXPECT_EQ(ReadByte(), 0x69);
    SendByte(0x41);
    SetTxd(1);
    EXPECT_EQ(GetCts(), 1);
    board->SetResetJumper(ResetJumper::Gnd);
    EXPECT_EQ(echo.log, "start 0;byte 65 9600 1;stop 1;");
}

// The tools' board: "virtual" opens on it while its scope lives; at the end
// the port closes before the board goes, and nothing makes a board anew.
TEST(VirtualBoardScope, IsTheVirtualPortWhileItLives)
{
    VirtualClock clock;
    ComScope line;
    line.UseClock(clock);
    {
        VirtualBoardScope installed(clock);
        EXPECT_EQ(&TheVirtualBoard(), &installed.Board());
        ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1) << ComLastError();
        SetRts(1);
        EXPECT_TRUE(installed.Board().Rts());
    }
    EXPECT_FALSE(ComOpen());
    EXPECT_EQ(OpenCom("COM1:9600,N,8,1"), 0);
    EXPECT_EQ(ComLastError(), "COM1: the virtual board is not available");
    EXPECT_DEATH(TheVirtualBoard(), "no board installed");
}
