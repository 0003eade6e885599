// The command lines in process: a virtual board on a virtual clock behind
// every port name, a fresh working directory, and a runner that calls a
// tool's entry function with an argv and captures what it prints.
#pragma once

#include "files/utf8_path.h"
#include "frame/cli_common.h"
#include "serial/serial_line.h"
#include "tests/support/row_scope.h"
#include "tests/support/temp_workdir.h"
#include "tests/support/virtual_board_fixture.h"
#include "tests/support/no_real_ports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using CliEntry = int (*)(int, const char* const*, CliStreams);

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

inline CliRun RunCli(CliEntry entry, const char* tool, const std::vector<std::string>& args,
                     bool terminal = false)
{
    std::vector<const char*> argv{tool};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    CliRun run;
    run.code = entry(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, terminal});
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Sets the four variables that choose the command line's language; null
// unsets one.
inline void SpeakLanguage(const char* language, const char* all, const char* messages, const char* lang)
{
    const std::pair<const char*, const char*> vars[] = {
        {"LANGUAGE", language}, {"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
    for (const auto& [name, value] : vars)
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
}

// The actions a --help text lists: the first word of each line that starts
// with two blanks and a small letter ("  program FILE.hex").
inline std::vector<std::string> HelpActions(const std::string& help)
{
    std::vector<std::string> actions;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);)
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] >= 'a' && line[2] <= 'z')
            actions.push_back(line.substr(2, line.find(' ', 2) - 2));
    return actions;
}

class CliBoard : public ::testing::Test, public VirtualBoardFixture<> {
public:  // table rows set the fixture up through a RowScope<CliBoard>
    // Set up again for a table row: the old board and folder go first.
    void SetUp() override
    {
        UseTestEnvironment();
        NewBoard();
        UseOpener(nullptr);
        work_.reset();
        work_.emplace();
        dir = work_->Path().string();
    }
    void TearDown() override
    {
        Close();
        UseOpener(nullptr);
        work_.reset();
    }

    // A file in the working directory; its name (UTF-8, as the tools take
    // names on every system).
    std::string Write(const std::string& name, const std::string& content)
    {
        std::ofstream(PathOf(name), std::ios::binary) << content;
        return name;
    }
    static std::string Read(const std::string& name)
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Notes() { return board->GetTrace().Text(TraceKind::Note); }

    std::string dir;

private:
    std::optional<TempWorkDir> work_;
};

// Faults from outside across a whole run: the action runs once without a
// fault to find how long it uses the board, then once per step on a fresh
// board (prepared by setup) with the adapter vanishing, or the chip falling
// silent, N = T * (k + 0.5) / steps ms after the port opens. T ends at the
// run's last port operation (unplug) or the last answer it takes from the
// chip (silent; a byte sent after that, as the upload's run command, has no
// answer to miss): a fault after that cannot touch what the run did. Every such
// run must end with exit 8 (port failed) or 6 (no answer) and a message,
// in about the time of a good run.
struct SweepAction {
    const char* name;
    std::vector<std::string> args;
    std::function<void(VirtualBoard&)> setup;   // may be empty
    bool silentDetectable = true;               // the action reads an answer
};

enum class SweepFault { Unplug, Silent };

// From the port's opening to the last event that counts for the fault.
inline double SweepSpan(const Trace& trace, SweepFault fault)
{
    double opened = -1, last = -1;
    for (const TraceEvent& e : trace.Events()) {
        if (e.kind == TraceKind::Note && e.text == "port opened") opened = e.Ms();
        if (e.kind == TraceKind::Note && e.text == "port closed") break;
        // What comes back from the chip: an instruction's answer, a byte read.
        const bool exchange = e.kind == TraceKind::Isp || (e.kind == TraceKind::Byte && e.text.rfind("read", 0) == 0);
        if (fault == SweepFault::Unplug ? e.kind != TraceKind::Note : exchange) last = e.Ms();
    }
    return last - opened;
}

inline void SweepFaults(CliBoard& fixture, CliEntry entry, const char* tool, const SweepAction& action,
                        SweepFault fault, int steps = 30)
{
    const auto fresh = [&] {
        fixture.NewBoard();
        if (action.setup) action.setup(*fixture.board);
    };
    fresh();
    const double t0 = fixture.clock.NowMs();
    const CliRun clean = RunCli(entry, tool, action.args);
    const double length = fixture.clock.NowMs() - t0;
    ASSERT_EQ(clean.code, kExitOk) << action.name << ": " << clean.err;
    const double span = SweepSpan(fixture.board->GetTrace(), fault);
    ASSERT_GT(span, 0) << action.name;
    for (int k = 0; k < steps; ++k) {
        const double n = span * (k + 0.5) / steps;
        SCOPED_TRACE(std::string(action.name) + (fault == SweepFault::Unplug ? ", unplugged" : ", silent") +
                     " after " + std::to_string(n) + " of " + std::to_string(span) + " ms");
        fresh();
        if (fault == SweepFault::Unplug)
            fixture.board->UnplugAfterOpen(MsToNs(n));
        else
            fixture.board->SilentAfterOpen(MsToNs(n));
        const double start = fixture.clock.NowMs();
        const CliRun run = RunCli(entry, tool, action.args);
        EXPECT_TRUE(run.code == kExitPortFailed || run.code == kExitNoAnswer) << run.code << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(std::string(tool) + ": "), std::string::npos) << run.err;
        // No freeze: a failing run takes at most about as long as a good one.
        EXPECT_LE(fixture.clock.NowMs() - start, length + 2000) << run.err;
    }
}
