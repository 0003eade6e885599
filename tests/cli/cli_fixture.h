// The command lines in process: a virtual board on a virtual clock behind
// every port name, a fresh working directory, and a runner that calls a
// tool's entry function with an argv and captures what it prints.
#pragma once

#include "board/board_port.h"
#include "frame/cli_common.h"
#include "serial/serial_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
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

class CliBoard : public ::testing::Test {
public:  // table rows set the fixture up through a reference
    void SetUp() override
    {
        for (char n = '1'; n <= '9'; ++n) setenv((std::string("KORVANO_COM") + n).c_str(), "virtual", 1);
        CloseCom();
        SetClock(&clock);
        board = std::make_unique<VirtualBoard>(clock);
        SetVirtualPortOpener(BoardOpener(*board));
        ClearComFault();
        char pattern[] = "/tmp/korvano-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        home = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        CloseCom();
        SetVirtualPortOpener(nullptr);
        SetPortOpener(nullptr);
        SetClock(nullptr);
        ClearComFault();
        std::filesystem::current_path(home);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A file in the working directory; its name.
    std::string Write(const std::string& name, const std::string& content)
    {
        std::ofstream(name, std::ios::binary) << content;
        return name;
    }
    static std::string Read(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Notes() { return board->GetTrace().Text(TraceKind::Note); }

    VirtualClock clock;
    std::unique_ptr<VirtualBoard> board;
    std::string dir;
    std::filesystem::path home;
};
