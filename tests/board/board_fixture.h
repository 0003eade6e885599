// A virtual board on a virtual clock behind COM1, driven through the
// serial line unit and the real ISP link.
#pragma once

#include "board/board_port.h"
#include "isp/isp_link.h"
#include "serial/serial_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (char n = '1'; n <= '9'; ++n) setenv((std::string("KORVANO_COM") + n).c_str(), "virtual", 1);
        CloseCom();  // table rows set up again: the old port goes first
        SetClock(&clock);
        board = std::make_unique<VirtualBoard>(clock);
        SetVirtualPortOpener(BoardOpener(*board));
        TimeInit();
        ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1) << ComLastError();
        SetTimeouts(30);
        ClearComFault();
    }
    void TearDown() override
    {
        CloseCom();
        SetVirtualPortOpener(nullptr);
        SetClock(nullptr);
        ClearComFault();
    }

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

    VirtualClock clock;
    std::unique_ptr<VirtualBoard> board;
};

class NoProgress : public ProgressSink {
public:
    void SetMax(int) override {}
    void SetPosition(int) override {}
};
