// The serial port of the virtual board, and the tools' board that OpenCom
// reaches through the device name "virtual" (KORVANO_COMn=virtual).
#pragma once

#include "board/virtual_board.h"
#include "serial/port_backend.h"
#include "serial/serial_line.h"

#include <memory>
#include <string>

// A port on the board. After an unplug every operation fails as with a
// vanished USB adapter (false, -1 for InQueue, -2 for Read, -1 for CTS).
class BoardPort : public PortBackend {
public:
    // Behind the board's adapter as it is now (board/usb_adapter.h).
    BoardPort(VirtualBoard& board, int id);
    ~BoardPort() override { board_.Detach(id_); }

    PortStatus Configure(long baud) override;
    void SetTimeouts(int readMs, int writeMs) override;
    PortStatus Write(std::uint8_t value) override;
    PortStatus Read(int& byte) override;   // waits on the board's clock (virtual: moves it)
    PortStatus Purge() override;
    PortStatus InQueue(int& count) override;
    PortStatus SetDtr(bool on) override;
    PortStatus SetRts(bool on) override;
    PortStatus SetBreak(bool on) override;
    PortStatus GetCts(bool& on) override;
    std::string FaultReason() const override { return reason_; }
    AdapterKind Adapter() const override;
    std::string OpenNote() const override;

private:
    // The error code when the board failed under the operation (unplugged,
    // or a state file save that failed: the operation that caused it
    // fails); 0 while all is well.
    PortStatus Fault();
    PortStatus Kept();
    // USB control transfers: the board's clock moves on by n round trips.
    void Trips(int n);
    // Bytes the PC can read now: all that arrived, or through an adapter
    // those its USB packets delivered; and when the next one is delivered.
    int Visible();
    BoardNs NextDelivery();
    BoardNs PacketNs() const;
    VirtualBoard& board_;
    int id_;
    long baud_ = 9600;
    int readMs_ = 11;
    std::string reason_;
    AdapterModel adapter_;
    BoardNs openedAt_ = 0;
    int latencyMs_ = 16;   // an FTDI adapter's timer while open
    bool rts_ = false;     // RTS as last set, where it goes out only with DTR
};

// Opens ports on this board; the opener's error says why it cannot.
PortOpener BoardOpener(VirtualBoard& board);

// The file of the chip both tools share when KORVANO_BOARD_STATE is not set:
// virtual-chip in the user's state folder (files/user_folder.h: on Linux
// $XDG_STATE_HOME/korvano, else ~/.local/state/korvano; on Windows
// %LOCALAPPDATA%\korvano); its folder is made. Empty, with error set, when there is
// no such folder and none can be made.
std::string SharedChipFile(std::string& error);

// Applies KORVANO_BOARD_CHIP (a part's id in parts/parts.cpp: the part in
// the socket), KORVANO_BOARD_RESET (gnd, the default, or open), KORVANO_BOARD_TRACE
// (a file for the trace), KORVANO_BOARD_STATE (a file keeping the chip; when
// unset the shared chip above, when set but empty a chip of this run only),
// KORVANO_BOARD_ADC2 / _ADC3 (analog inputs), KORVANO_BOARD_PINS and the
// faults KORVANO_BOARD_UNPLUG_MS / _SILENT_MS (ms after a port opens).
// A bad value or a damaged state file makes the board refuse to attach.
void ConfigureFromEnvironment(VirtualBoard& board);

// The tools' board: made on a clock, configured from the environment, and
// the port "virtual" of the serial line unit while the object lives. At its
// end the port opened on it closes, then the board goes. Make one at start,
// before a port is opened, on a clock that outlives it.
class VirtualBoardScope {
public:
    explicit VirtualBoardScope(Clock& clock);
    ~VirtualBoardScope();
    VirtualBoardScope(const VirtualBoardScope&) = delete;
    VirtualBoardScope& operator=(const VirtualBoardScope&) = delete;

    VirtualBoard& Board() { return *board_; }

private:
    std::unique_ptr<VirtualBoard> board_;
    ComScope line_;   // ends before the board: the port closes first
    VirtualBoardScope* previous_;
};

// The board of the innermost VirtualBoardScope; none is a programming error
// (the program stops with a message).
VirtualBoard& TheVirtualBoard();
