// A virtual board on a virtual clock behind the port name "virtual": the one
// setup that board, sequence and window tests build on. While the object
// lives the serial line unit runs on the clock and opens "virtual" on the
// current board; at its end the port closes first, then the board goes,
// then the clock.
#pragma once

#include "board/board_port.h"
#include "serial/serial_line.h"

#include <memory>
#include <string>
#include <utility>

template <class C = VirtualClock>
class VirtualBoardFixture {
public:
    VirtualBoardFixture()
    {
        line_.UseClock(clock).UseVirtualOpener([this](const std::string& device, OpenError& error) {
            return BoardOpener(*board)(device, error);
        });
        ClearComFault();
    }
    ~VirtualBoardFixture() { ClearComFault(); }
    VirtualBoardFixture(const VirtualBoardFixture&) = delete;
    VirtualBoardFixture& operator=(const VirtualBoardFixture&) = delete;

    // A fresh board on the same clock, as after a new start; the port on the
    // old one closes first.
    void NewBoard()
    {
        CloseCom();
        ClearComFault();
        board = std::make_unique<VirtualBoard>(clock);
    }
    // The port in mode ("COM1:9600,N,8,1") with reads of timeoutMs + 1; 1
    // when it opened.
    static int Open(const std::string& mode, int timeoutMs)
    {
        const int opened = OpenCom(mode);
        SetTimeouts(timeoutMs);
        return opened;
    }
    // The opener of every device but "virtual" until the fixture ends (null:
    // the POSIX tty).
    void UseOpener(PortOpener open) { line_.UseOpener(std::move(open)); }
    // A real device refused, even where the environment names one.
    void RefuseRealDevices()
    {
        UseOpener([](const std::string& device, OpenError& error) -> std::unique_ptr<PortBackend> {
            error.text = device + ": no real device in tests";
            return nullptr;
        });
    }
    // The port closed and its faults forgotten.
    static void Close()
    {
        CloseCom();
        ClearComFault();
    }

    C clock;
    std::unique_ptr<VirtualBoard> board = std::make_unique<VirtualBoard>(clock);

private:
    ComScope line_;
};
