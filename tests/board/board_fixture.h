// A virtual board on a virtual clock behind COM1, driven through the
// serial line unit and the real ISP link.
#pragma once

#include "isp/isp_link.h"
#include "tests/support/row_scope.h"
#include "tests/support/virtual_board_fixture.h"
#include "tests/support/no_real_ports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class BoardTest : public ::testing::Test, protected VirtualBoardFixture<> {
protected:
    void SetUp() override
    {
        UseTestEnvironment();
        NewBoard();  // table rows set up again: the old port goes first
        TimeInit();
        ASSERT_EQ(Open("COM1:9600,N,8,1", 30), 1) << ComLastError();
        ClearComFault();
    }
    void TearDown() override { Close(); }

    // A table row on a fresh board and port, as the test started.
    using Row = RowScope<BoardTest>;
    friend Row;

    // Supply off for 100 ms with the clock low, then on and wait.
    static void PowerUp(double waitMs = 150)
    {
        SetTxd(0);
        SetDtr(0);
        SetRts(0);
        Delay(100);
        SetRts(1);
        Delay(waitMs);
    }
    // Programming Enable; the echo during the third byte.
    static int Enable()
    {
        IspTransfer(0xAC);
        IspTransfer(0x53);
        IspTransfer(0x00);
        const int echo = IspReceived;
        IspTransfer(0x00);
        return echo;
    }
    // One instruction; the byte received during the fourth.
    static int Send(int a, int b, int c, int d)
    {
        IspTransfer(a);
        IspTransfer(b);
        IspTransfer(c);
        IspTransfer(d);
        return IspReceived;
    }
    void Erase()
    {
        Send(0xAC, 0x80, 0x00, 0x00);
        Delay(10);
    }
    std::string Faults() { return board->GetTrace().Text(TraceKind::Fault); }
};

// A board test with a folder of its own, emptied before and removed after,
// for a state file there (path: dir/chip.txt).
class StateFolderTest : public BoardTest {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("korva-board-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "chip.txt").string();
        BoardTest::SetUp();
    }
    void TearDown() override
    {
        BoardTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::string path;
};

class NoProgress : public ProgressSink {
public:
    void SetMax(int) override {}
    void SetPosition(int) override {}
};
