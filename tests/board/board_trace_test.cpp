// The trace's memory stays bounded: faults keep a count and the newest few
// hundred; port B changes faster than the trace can follow are thinned,
// said once.
#include "board/running_chip.h"
#include "board_fixture.h"

namespace {

TEST(TraceBounds, FaultsKeepTheirCountAndTheNewestFew)
{
    Trace trace;
    const std::size_t n = 20 * Trace::kMaxFaults + 7;
    for (std::size_t i = 0; i < n; ++i)
        trace.Add(static_cast<BoardNs>(i) * kNsPerMs, TraceKind::Fault, "byte garbled " + std::to_string(i));
    EXPECT_EQ(trace.FaultCount(), n);
    EXPECT_GE(trace.Faults().size(), Trace::kMaxFaults);
    EXPECT_LE(trace.Faults().size(), 2 * Trace::kMaxFaults);
    EXPECT_EQ(trace.Faults().back().text, "byte garbled " + std::to_string(n - 1));
    trace.Clear();
    EXPECT_EQ(trace.FaultCount(), 0u);
}

TEST(TraceBounds, PortbFasterThanTheTraceIsThinnedAndSaidOnce)
{
    Trace trace;
    // 3 ms with a change every 0.5 us (2 MHz), then a slow change.
    for (BoardNs at = 0; at < 3 * kNsPerMs; at += 500) trace.Add(at, TraceKind::Portb, at / 500 % 2 ? "01" : "00");
    trace.Add(10 * kNsPerMs, TraceKind::Portb, "00");
    const std::string portb = trace.Text(TraceKind::Portb);
    EXPECT_EQ(static_cast<int>(std::count(portb.begin(), portb.end(), '\n')) + 1, 3 * Trace::kPortbPerMs + 1);
    EXPECT_EQ(trace.Thinned(), 3u * (2000 - Trace::kPortbPerMs));
    const std::string notes = trace.Text(TraceKind::Note);
    EXPECT_EQ(notes.rfind("0.010 the trace cannot keep up with port B", 0), 0u) << notes;
    EXPECT_EQ(notes.find('\n'), std::string::npos) << notes;   // said once
}

TEST_F(BoardTest, ProgramTogglingAPinMillionsOfTimesASecondKeepsTheTraceSmall)
{
    // ldi r16, 1; out DDRB, r16; 1: out PORTB, r16; com r16; rjmp 1b
    // at 9.6 MHz: a change every 4 cycles, 2.4 million a second.
    const std::uint8_t code[] = {0x01, 0xE0, 0x07, 0xBB, 0x08, 0xBB, 0x00, 0x95, 0xFD, 0xCF};
    ChipMemory& m = board->GetChip().Memory();
    std::copy(std::begin(code), std::end(code), m.flash.begin());
    m.fuseLow = 0x7A;   // 9.6 MHz without CKDIV8
    board->SetResetJumper(ResetJumper::Open);
    SetRts(1);
    Delay(200);
    board->CatchUp();
    ASSERT_EQ(board->Runner()->What(), ChipRun::Running);
    EXPECT_GT(board->GetTrace().Thinned(), 100000u);
    EXPECT_LT(board->GetTrace().Events().size(), 200u * Trace::kPortbPerMs);
    EXPECT_NE(board->GetTrace().Text(TraceKind::Note).find("cannot keep up"), std::string::npos);
}

}  // namespace
