// Running the compiler on Windows: CreateProcessW with the quoted command
// line, its output through the pipe and its exit code.
#include "files/run_process.h"

#include <gtest/gtest.h>

namespace {

TEST(RunProcessWin32, ArgumentsOutputAndExitCode)
{
    const std::string cmd = FindOnPath("cmd");
    ASSERT_FALSE(cmd.empty());
    const ProcessResult echo = RunProcess(cmd, {"cmd", "/c", "echo", "J\u00fcrgen"}, "");
    ASSERT_TRUE(echo.started) << echo.error;
    EXPECT_EQ(echo.exitCode, 0);
    EXPECT_NE(echo.output.find("J"), std::string::npos) << echo.output;
    const ProcessResult exit3 = RunProcess(cmd, {"cmd", "/c", "exit 3"}, "");
    ASSERT_TRUE(exit3.started) << exit3.error;
    EXPECT_EQ(exit3.exitCode, 3);
    const ProcessResult missing = RunProcess("C:\\nonexistent\\avr-gcc.exe", {"avr-gcc"}, "");
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());
}

}  // namespace
