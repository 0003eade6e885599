#include "testbench/core/scope.h"

#include "tests/interface/fake_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "1,127 6,127 ..." for comparing polylines as one string.
std::string Points(const ScopeTrace& trace)
{
    std::string s;
    for (const ScopePoint& p : trace)
        s += (s.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
    return s;
}

// Points at x0, then step, 2 step ... up to last, all at y.
std::string Level(int x0, int first, int step, int last, int y)
{
    std::string s = std::to_string(x0) + "," + std::to_string(y);
    for (int x = first; x <= last; x += step) s += " " + std::to_string(x) + "," + std::to_string(y);
    return s;
}

TEST(ScopeGeometry, OneChannel)
{
    std::vector<int> level128(61, 128);
    EXPECT_EQ(Points(OneChannelTrace(level128)), Level(1, 6, 6, 360, 127));

    std::vector<int> ramp(61);
    for (int i = 0; i < 61; ++i) ramp[i] = i * 4;
    ramp[2] = -1;  // a read that timed out: the box's bottom row
    const ScopeTrace t = OneChannelTrace(ramp);
    ASSERT_EQ(t.size(), 61u);
    EXPECT_EQ(t[0], (ScopePoint{1, 255}));
    EXPECT_EQ(t[1], (ScopePoint{6, 251}));
    EXPECT_EQ(t[2], (ScopePoint{12, 256}));
    EXPECT_EQ(t[60], (ScopePoint{360, 15}));
}

TEST(ScopeGeometry, TwoChannelsAlternate)
{
    std::vector<int> bytes;
    for (int i = 0; i < 31; ++i) bytes.insert(bytes.end(), {10, 20});
    const ScopeShot shot = TwoChannelTraces(bytes);
    ASSERT_EQ(shot.traces.size(), 2u);
    EXPECT_EQ(Points(shot.traces[0]), Level(1, 12, 12, 360, 245));
    // The second channel's last point lies beyond the right edge (x 362).
    EXPECT_EQ(Points(shot.traces[1]), Level(1, 18, 12, 366, 235));

    bytes[0] = -1;  // missing: low 8 bits 255, the top row
    bytes[61] = -1;
    const ScopeShot missing = TwoChannelTraces(bytes);
    EXPECT_EQ(missing.traces[0].front(), (ScopePoint{1, 0}));
    EXPECT_EQ(missing.traces[1].back(), (ScopePoint{366, 0}));
}

TEST(ScopeGeometry, FrameCoversTheWholeBox)
{
    const ScopeFrame f;
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    EXPECT_EQ(f.right, 363);
    EXPECT_EQ(f.bottom, 257);
}

TEST(ScopeShots, PurgeCommandWaitAndReads)
{
    struct Case {
        const char* name;
        int command;
        int count;
        const char* start;  // the trace up to the first read
    };
    const Case cases[] = {
        {"one channel", board::kScopeOneChannel, 61, "P W64 +200 "},
        {"two channels", board::kScopeTwoChannels, 62, "P W65 +20 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoard board;
        board.port.log->rx = {0x55, 0x66};  // left over from the Interface poll
        std::vector<int> answer(c.count);
        for (int i = 0; i < c.count; ++i) answer[i] = i;
        board.Answer(c.command, answer);
        const std::vector<int> got =
            c.command == board::kScopeOneChannel ? ReadOneChannelShot() : ReadTwoChannelShot();
        EXPECT_EQ(got, answer);  // the leftovers were purged, nothing shifted
        const std::string trace = board.Take();
        EXPECT_EQ(trace.substr(0, std::string(c.start).size()), c.start);
        EXPECT_TRUE(board.port.log->rx.empty());
    }
}

// A silent board: one read time-out, and nothing drawn for what never came.
TEST(ScopeShots, SilentBoardCostsOneTimeOutAndDrawsNothing)
{
    FakeBoard board;
    const double t0 = board.port.clock.NowMs();
    const ScopeShot shot = TakeOneChannelShot();
    EXPECT_EQ(board.port.clock.NowMs() - t0, 200 + 301);
    ASSERT_EQ(shot.traces.size(), 1u);
    EXPECT_TRUE(shot.traces[0].empty());
    EXPECT_FALSE(shot.Answered());
    EXPECT_EQ(shot.received, 0);
    EXPECT_EQ(shot.expected, 61);

    const double t1 = board.port.clock.NowMs();
    const ScopeShot two = TakeTwoChannelShot();
    EXPECT_EQ(board.port.clock.NowMs() - t1, 20 + 301);
    ASSERT_EQ(two.traces.size(), 2u);
    EXPECT_TRUE(two.traces[0].empty() && two.traces[1].empty());
    EXPECT_FALSE(two.Answered());
    EXPECT_EQ(two.expected, 62);
}

// The traces end where the answer did.
TEST(ScopeShots, BoardFallingSilentMidShot)
{
    FakeBoard board;
    board.Answer(board::kScopeOneChannel, std::vector<int>(30, 100));
    const ScopeShot shot = TakeOneChannelShot();
    const ScopeTrace& t = shot.traces[0];
    ASSERT_EQ(t.size(), 30u);
    EXPECT_EQ(t[29], (ScopePoint{174, 155}));
    EXPECT_EQ(shot.received, 30);
    EXPECT_FALSE(shot.Answered());

    board.Answer(board::kScopeOneChannel, std::vector<int>(61, 100));
    EXPECT_TRUE(TakeOneChannelShot().Answered());
}

}  // namespace
