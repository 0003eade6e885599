#include "board/board_port.h"

#include "serial/serial_line.h"

#include <cstdlib>

bool BoardPort::Configure(long baud)
{
    if (!board_.Alive(id_) || baud <= 0) return false;
    baud_ = baud;
    return true;
}

void BoardPort::SetTimeouts(int readMs, int)
{
    readMs_ = readMs;
}

bool BoardPort::Write(std::uint8_t value)
{
    if (!board_.Alive(id_)) return false;
    board_.ByteFromPc(value, baud_);
    return true;
}

int BoardPort::Read()
{
    if (!board_.Alive(id_)) return -2;
    if (board_.Arrived() > 0) return board_.TakeArrived();
    // Wait for the next byte or the whole read time-out.
    const double now = board_.NowMs();
    const double next = board_.NextArrival();
    const bool comes = next >= 0 && next - now <= readMs_;
    board_.GetClock().Sleep(comes ? next - now : readMs_);
    if (!board_.Alive(id_)) return -2;
    return board_.TakeArrived();
}

bool BoardPort::Purge()
{
    if (!board_.Alive(id_)) return false;
    board_.PurgeArrived();
    return true;
}

int BoardPort::InQueue()
{
    if (!board_.Alive(id_)) return -1;
    return board_.Arrived();
}

bool BoardPort::SetDtr(bool on)
{
    if (!board_.Alive(id_)) return false;
    board_.SetDtr(on);
    return true;
}

bool BoardPort::SetRts(bool on)
{
    if (!board_.Alive(id_)) return false;
    board_.SetRts(on);
    return true;
}

bool BoardPort::SetBreak(bool on)
{
    if (!board_.Alive(id_)) return false;
    board_.SetBreak(on);
    return true;
}

int BoardPort::GetCts()
{
    if (!board_.Alive(id_)) return -1;
    return board_.Cts() ? 1 : 0;
}

PortOpener BoardOpener(VirtualBoard& board)
{
    return [&board](const std::string&, std::string& error) -> std::unique_ptr<PortBackend> {
        const int id = board.Attach(error);
        if (id == 0) return nullptr;
        return std::make_unique<BoardPort>(board, id);
    };
}

void ConfigureFromEnvironment(VirtualBoard& board)
{
    const auto env = [](const char* name) -> std::string {
        const char* v = std::getenv(name);
        return v ? v : "";
    };
    const std::string reset = env("KORVANO_BOARD_RESET");
    if (reset == "open")
        board.SetResetJumper(ResetJumper::Open);
    else if (reset.empty() || reset == "gnd")
        board.SetResetJumper(ResetJumper::Gnd);
    else
        board.RefuseAttach("KORVANO_BOARD_RESET=" + reset + ": use gnd or open");
    std::string error;
    if (const std::string trace = env("KORVANO_BOARD_TRACE"); !trace.empty() && !board.TraceTo(trace, error))
        board.RefuseAttach("KORVANO_BOARD_TRACE: " + error);
    if (const std::string state = env("KORVANO_BOARD_STATE"); !state.empty())
        board.UseStateFile(state, error);
}

namespace {
std::unique_ptr<VirtualBoard> theBoard;
}

void InstallVirtualBoard(Clock& clock)
{
    SetVirtualPortOpener(nullptr);
    theBoard = std::make_unique<VirtualBoard>(clock);
    ConfigureFromEnvironment(*theBoard);
    SetVirtualPortOpener(BoardOpener(*theBoard));
}

VirtualBoard& TheVirtualBoard()
{
    if (!theBoard) InstallVirtualBoard(RealClock());
    return *theBoard;
}
