// The event pass a window installs, on every sequence of one tool (built
// once for each) and every adapter kind the board takes, on the virtual
// clock: it is offered at least every 100 ms of board time from the
// sequence's start to its end, and the board sees exactly the same line
// changes, bytes and times with it as without it.
#include "tests/cli/event_sequences.h"
#include "tests/support/temp_workdir.h"

#include <gtest/gtest.h>

#ifndef KORVA_EXAMPLES_DIR
#define KORVA_EXAMPLES_DIR ""
#endif

namespace {

constexpr double kLongestGapMs = 100;

TEST(EventPass, OfferedEvery100MsOfBoardTimeAndChangesNothingTheBoardSees)
{
    for (const BoardSequence& sequence : event_sequences::Sequences(KORVA_EXAMPLES_DIR)) {
        for (const std::string& kind : BoardAdapterKinds()) {
            SCOPED_TRACE(sequence.name + " on " + kind);
            const TempWorkDir with_dir;
            const SequenceRun with = RunOnVirtualBoard(sequence, kind, true);
            const TempWorkDir without_dir;
            const SequenceRun without = RunOnVirtualBoard(sequence, kind, false);
            ASSERT_TRUE(without.ok);
            ASSERT_TRUE(with.ok);
            EXPECT_TRUE(without.passes.empty());
            EXPECT_LE(with.LongestGapMs(), kLongestGapMs);
            EXPECT_EQ(with.end - with.start, without.end - without.start);
            ASSERT_EQ(with.trace.size(), without.trace.size());
            EXPECT_TRUE(with.trace == without.trace);
        }
    }
}

}  // namespace
