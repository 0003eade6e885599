// A tool's window on the virtual board, in a temporary working directory,
// on the virtual clock: what a learner without the kit sees.
#pragma once

#include "serial/serial_line.h"
#include "tests/support/virtual_board_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

// A virtual clock that lets a test act while a sequence waits, as a user
// moving the jumper in the middle of a run would.
class HookedClock : public VirtualClock {
public:
    void Spin(double ms) override
    {
        VirtualClock::Spin(ms);
        if (onWait) onWait();
    }
    void Sleep(double ms) override
    {
        VirtualClock::Sleep(ms);
        if (onWait) onWait();
    }
    std::function<void()> onWait;
};

class BoardSession : public ::testing::Test, protected VirtualBoardFixture<HookedClock> {
protected:
    void SetUp() override
    {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("korvano-e2e-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        ClearComFault();
    }
    void TearDown() override
    {
        CloseCom();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    // An Intel HEX file of size bytes (value i * 7 + 3 at address i).
    static std::string WriteImage(const std::string& name, int size)
    {
        std::ofstream out(name);
        for (int a = 0; a < size; a += 16) {
            const int n = std::min(16, size - a);
            int sum = n + (a >> 8) + (a & 0xFF);
            char line[64];
            std::snprintf(line, sizeof line, ":%02X%04X00", n, a);
            out << line;
            for (int i = 0; i < n; ++i) {
                const int v = ((a + i) * 7 + 3) & 0xFF;
                std::snprintf(line, sizeof line, "%02X", v);
                out << line;
                sum += v;
            }
            std::snprintf(line, sizeof line, "%02X\n", (-sum) & 0xFF);
            out << line;
        }
        out << ":00000001FF\n";
        return (std::filesystem::current_path() / name).string();
    }
    static int ImageByte(int a) { return (a * 7 + 3) & 0xFF; }

private:
    std::filesystem::path old_, dir_;
};
