// The board's speed: slowed, paused, one instruction, on to the next change
// of port B; the chip's cycles and the trace keep the board's time, and a
// tool's operation on the port runs in real time again.
#include "board/board_speed.h"
#include "board/running_chip.h"
#include "serial_fixture.h"

#include <cstdlib>
#include <vector>

namespace {

// ldi r16,1; lds r17,0x0060; nop; out DDRB,r16; nop; sbi PORTB,0; nop; rjmp back to that nop
const std::vector<std::uint8_t> kSteps = {0x01, 0xE0, 0x10, 0x91, 0x60, 0x00, 0x00, 0x00, 0x07, 0xBB,
                                          0x00, 0x00, 0xC0, 0x9A, 0x00, 0x00, 0xFE, 0xCF};

class SpeedTest : public SerialTest {
protected:
    // The program above, the supply on with RES open, still in the start-up.
    void Steps()
    {
        std::copy(kSteps.begin(), kSteps.end(), Memory().flash.begin());
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        Delay(10);
        board->Pause();
    }
    // The board's time of cycles at the chip's clock, from its start.
    double CyclesNs(int cycles) { return cycles * 1e9 / Chip().ClockHz(); }
};

// PB0's changes as (board ms, clock ms), the clock moved in steps of stepMs.
struct Change {
    double boardMs, clockMs;
};
std::vector<Change> WatchPb0(VirtualBoard& board, VirtualClock& clock, double forMs, double stepMs)
{
    std::vector<Change> seen;
    int last = board.Runner()->PinLevels() & 1;
    for (double t = 0; t < forMs; t += stepMs) {
        clock.Advance(stepMs);
        board.CatchUp();
        const int pb0 = board.Runner()->PinLevels() & 1;
        if (pb0 == last) continue;
        last = pb0;
        const TraceEvent& e = board.GetTrace().Events().back();
        seen.push_back({e.Ms(), clock.NowMs()});
    }
    return seen;
}

TEST_F(SpeedTest, BlinkSlowedTakesThatMuchMoreClockTimeAndTheSameBoardTime)
{
    InstallHex(KORVA_EXAMPLES_DIR "/blink/blink.hex");
    Run();
    const std::vector<Change> real = WatchPb0(*board, clock, 1500, 1);
    board->SetSlowing(100);
    const std::vector<Change> slow = WatchPb0(*board, clock, 150000, 10);
    ASSERT_GE(real.size(), 3u);
    ASSERT_GE(slow.size(), 3u);
    const double period = real[2].boardMs - real[1].boardMs;
    EXPECT_NEAR(real[2].clockMs - real[1].clockMs, period, 1);
    for (std::size_t i = 1; i < slow.size(); ++i) {
        SCOPED_TRACE(i);
        // The same within the nanosecond a cycle's time is rounded to.
        EXPECT_NEAR(slow[i].boardMs - slow[i - 1].boardMs, period, 1.5e-6);
        EXPECT_NEAR(slow[i].clockMs - slow[i - 1].clockMs, 100 * period, 10);
    }
    EXPECT_EQ(Faults(), "");
}

TEST_F(SpeedTest, APausedBoardStands)
{
    InstallHex(KORVA_EXAMPLES_DIR "/blink/blink.hex");
    Run();
    board->Pause();
    const BoardNs at = board->Now();
    const int pc = Chip().Pc();
    const std::size_t events = board->GetTrace().Events().size();
    clock.Advance(5000);
    board->CatchUp();
    EXPECT_EQ(board->Now(), at);
    EXPECT_EQ(Chip().Pc(), pc);
    EXPECT_EQ(board->GetTrace().Events().size(), events);
    board->Resume();
    clock.Advance(1000);
    board->CatchUp();
    EXPECT_EQ(board->Now(), at + 1000 * kNsPerMs);
}

TEST_F(SpeedTest, AStepExecutesOneInstruction)
{
    Steps();
    struct Expect {
        int pc, cycles, ddrb, portb;   // after the step; cycles since the start
    };
    const Expect steps[] = {{0x02, 1, 0, 0}, {0x06, 3, 0, 0}, {0x08, 4, 0, 0}, {0x0A, 5, 1, 0},
                            {0x0C, 6, 1, 0}, {0x0E, 8, 1, 1}, {0x10, 9, 1, 1}, {0x0E, 11, 1, 1}};
    std::string why;
    ASSERT_TRUE(board->Step(why)) << why;
    const BoardNs start = board->Now() - static_cast<BoardNs>(CyclesNs(1));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Expect& e = steps[i];
        SCOPED_TRACE(i);
        if (i > 0) {
            ASSERT_TRUE(board->Step(why)) << why;
        }
        EXPECT_EQ(Chip().Pc(), e.pc);
        EXPECT_NEAR(static_cast<double>(board->Now() - start), CyclesNs(e.cycles), 1.0);
        EXPECT_EQ(Chip().Ddrb(), e.ddrb);
        EXPECT_EQ(Chip().Portb(), e.portb);
        EXPECT_TRUE(board->Speed().Paused());
    }
    // The clock moving changes nothing while paused.
    clock.Advance(100);
    board->CatchUp();
    EXPECT_EQ(Chip().Pc(), 0x0E);
    EXPECT_EQ(Faults(), "");
}

TEST_F(SpeedTest, AStepOfAChipAsleepForGoodMovesASecondAndStandsAgain)
{
    // ldi r16,0x20; out MCUCR,r16 (SE, idle); sleep; rjmp .-2: interrupts off, nothing wakes it.
    const std::uint8_t code[] = {0x00, 0xE2, 0x05, 0xBF, 0x88, 0x95, 0xFE, 0xCF};
    std::copy(std::begin(code), std::end(code), Memory().flash.begin());
    Run();
    board->CatchUp();
    ASSERT_EQ(Chip().What(), ChipRun::Sleeping);
    board->Pause();
    const BoardNs at = board->Now();
    std::string why;
    ASSERT_TRUE(board->Step(why)) << why;
    EXPECT_EQ(board->Now(), at + kNsPerSecond);
    EXPECT_TRUE(board->Speed().Paused());
    EXPECT_EQ(Chip().What(), ChipRun::Sleeping);
    EXPECT_EQ(Faults(), "");
}

TEST_F(SpeedTest, RunToPortChangeStopsRightAfterTheInstructionThatChangedIt)
{
    Steps();
    std::string why;
    ASSERT_TRUE(board->RunToPortChange(why)) << why;
    const BoardNs from = board->Now();
    clock.Advance(100);
    board->CatchUp();
    EXPECT_TRUE(board->Speed().Paused());
    EXPECT_EQ(Chip().Pc(), 0x0A);   // after out DDRB
    EXPECT_EQ(Chip().Ddrb(), 1);
    const BoardNs first = board->Now();
    ASSERT_TRUE(board->RunToPortChange(why)) << why;
    clock.Advance(100);
    board->CatchUp();
    EXPECT_EQ(Chip().Pc(), 0x0E);   // after sbi PORTB,0
    EXPECT_EQ(Chip().Portb(), 1);
    // The start-up, then the cycles up to each change.
    EXPECT_NEAR(static_cast<double>(board->Now() - first), CyclesNs(3), 1.0);
    EXPECT_GT(first, from);
    // Nothing changes port B again: it runs on, paused by hand.
    ASSERT_TRUE(board->RunToPortChange(why));
    clock.Advance(100);
    board->CatchUp();
    EXPECT_FALSE(board->Speed().Paused());
    EXPECT_NEAR(static_cast<double>(board->Now() - first), CyclesNs(3) + 100 * kNsPerMs, 1.0);
}

TEST_F(SpeedTest, StepsNeedARunningProgram)
{
    std::string why;
    EXPECT_FALSE(board->Step(why));
    EXPECT_EQ(why, "the board has no supply");
    EXPECT_FALSE(board->RunToPortChange(why));
}

TEST_F(SpeedTest, AToolsSequenceRunsInRealTimeAgainAndSucceeds)
{
    struct Case {
        const char* name;
        int slowing;
        bool paused;
        const char* note;
    };
    const Case cases[] = {{"slowed", 100, false, "real time again for the port's operation (was 1/100)"},
                          {"paused", 10, true, "real time again for the port's operation (was paused)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        InstallHex(KORVA_EXAMPLES_DIR "/blink/blink.hex");
        Run();
        board->SetSlowing(c.slowing);
        if (c.paused) board->Pause();
        board->SetResetJumper(ResetJumper::Gnd);   // in the window: no port operation
        PowerUp();
        EXPECT_TRUE(board->Speed().RealTime());
        ASSERT_EQ(Enable(), 0x53);
        EXPECT_EQ(Send(0x30, 0x00, 0x00, 0x00), 0x1E);
        EXPECT_NE(board->GetTrace().Text(TraceKind::Note).find(c.note), std::string::npos)
            << board->GetTrace().Text(TraceKind::Note);
        EXPECT_EQ(Faults(), "");
    }
}

TEST_F(BoardTest, EnvironmentSetsTheSpeed)
{
    struct Case {
        const char* value;
        int slowing;
        std::string refusal;
    };
    const Case cases[] = {{"0.01", 100, ""},
                          {"1", 1, ""},
                          {"0.5", 1, "KORVANO_BOARD_SPEED=\"0.5\": use 1 (real time), 0.1, 0.01 or 0.001"},
                          {"1/10", 1, "KORVANO_BOARD_SPEED=\"1/10\": use 1 (real time), 0.1, 0.01 or 0.001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("KORVANO_BOARD_SPEED", c.value, 1);
        VirtualBoard b(clock);
        ConfigureFromEnvironment(b);
        unsetenv("KORVANO_BOARD_SPEED");
        EXPECT_EQ(b.Speed().Slowing(), c.slowing);
        std::string error;
        const int port = b.Attach(error);
        EXPECT_EQ(error, c.refusal);
        if (port) b.Detach(port);
    }
}

}  // namespace

namespace {

TEST_F(BoardTest, EnvironmentNamesTheGdbPort)
{
    const struct {
        const char* value;
        int port;
        std::string refusal;
    } cases[] = {{"1234", 1234, ""},
                 {"0", 0, "KORVANO_BOARD_GDB=\"0\": use a TCP port from 1 to 65535 (1234)"},
                 {"localhost:1234", 0, "KORVANO_BOARD_GDB=\"localhost:1234\": use a TCP port from 1 to 65535 (1234)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("KORVANO_BOARD_GDB", c.value, 1);
        VirtualBoard b(clock);
        ConfigureFromEnvironment(b);
        unsetenv("KORVANO_BOARD_GDB");
        EXPECT_EQ(b.GdbPort(), c.port);
        std::string error;
        const int port = b.Attach(error);
        EXPECT_EQ(error, c.refusal);
        if (port) b.Detach(port);
    }
}

}  // namespace
