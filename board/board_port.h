// The serial port of the virtual board, and the process-wide board that
// OpenCom reaches through the device name "virtual" (KORVANO_COMn=virtual).
#pragma once

#include "board/virtual_board.h"
#include "serial/port_backend.h"

#include <memory>
#include <string>

// A port on the board. After an unplug every operation fails as with a
// vanished USB adapter (false, -1 for InQueue, -2 for Read, -1 for CTS).
class BoardPort : public PortBackend {
public:
    BoardPort(VirtualBoard& board, int id) : board_(board), id_(id) {}
    ~BoardPort() override { board_.Detach(id_); }

    bool Configure(long baud) override;
    void SetTimeouts(int readMs, int writeMs) override;
    bool Write(std::uint8_t value) override;
    int Read() override;   // waits on the board's clock (virtual: moves it)
    bool Purge() override;
    int InQueue() override;
    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;
    bool SetBreak(bool on) override;
    int GetCts() override;
    std::string FaultReason() const override { return reason_; }

    long Baud() const { return baud_; }

private:
    // False when the board failed under the operation: unplugged, or a
    // state file save that failed (the operation that caused it fails).
    bool Alive();
    bool Kept();
    VirtualBoard& board_;
    int id_;
    long baud_ = 9600;
    int readMs_ = 11;
    std::string reason_;
};

// Opens ports on this board; the opener's error says why it cannot.
PortOpener BoardOpener(VirtualBoard& board);

// Applies KORVANO_BOARD_RESET (gnd, the default, or open), KORVANO_BOARD_TRACE
// (a file for the trace), KORVANO_BOARD_STATE (a file keeping the chip),
// KORVANO_BOARD_ADC2 / _ADC3 (analog inputs), KORVANO_BOARD_PINS and the
// faults KORVANO_BOARD_UNPLUG_MS / _SILENT_MS (ms after a port opens).
// A bad value or a damaged state file makes the board refuse to attach.
void ConfigureFromEnvironment(VirtualBoard& board);

// Creates the process-wide board on this clock (the one the serial line
// unit uses), configured from the environment, and registers it as the
// "virtual" port. Call once at start, before a port is opened.
void InstallVirtualBoard(Clock& clock = RealClock());
// The process-wide board (installed on the real clock if not yet).
VirtualBoard& TheVirtualBoard();
