// Running the compiler on POSIX systems: an argument list reaches the
// program as it is, never through a shell, with its output and exit code.
#include "files/run_process.h"

#include <gtest/gtest.h>

namespace {

TEST(RunProcess, ArgumentsArriveAsTheyAreAndTheExitCodeComesBack)
{
    const std::string printf = FindOnPath("printf");
    ASSERT_FALSE(printf.empty());
    const ProcessResult r = RunProcess(printf, {"printf", "[%s]", "-x", "two words", "$HOME;*", "\u00fc"}, "/");
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "[-x][two words][$HOME;*][\u00fc]");

    const ProcessResult failed = RunProcess(FindOnPath("false"), {"false"}, "");
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 1);
}

TEST(RunProcess, AProgramThatCannotRunSaysWhy)
{
    const ProcessResult missing = RunProcess("/nonexistent/avr-gcc", {"avr-gcc"}, "");
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());
    const ProcessResult noFolder = RunProcess(FindOnPath("true"), {"true"}, "/nonexistent-folder");
    EXPECT_FALSE(noFolder.started);
    EXPECT_FALSE(noFolder.error.empty());
    EXPECT_EQ(FindOnPath("no-such-program-here"), "");
}

// Output past the limit is read and dropped: the program never blocks.
TEST(RunProcess, LongOutputIsCutNotBlocked)
{
    const ProcessResult r = RunProcess(FindOnPath("head"), {"head", "-c", "300000", "/dev/zero"}, "", 1000);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.size(), 1000u);
}

}  // namespace
