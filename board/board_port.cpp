#include "board/board_port.h"

#include "serial/serial_line.h"

#include <cstdlib>

bool BoardPort::Alive()
{
    if (board_.Alive(id_)) return Kept();
    reason_ = "virtual board: unplugged";
    return false;
}

bool BoardPort::Kept()
{
    return !board_.TakeStateFault(reason_);
}

bool BoardPort::Configure(long baud)
{
    if (!Alive() || baud <= 0) return false;
    baud_ = baud;
    board_.SetPcBaud(baud);
    return Kept();
}

void BoardPort::SetTimeouts(int readMs, int)
{
    readMs_ = readMs;
}

bool BoardPort::Write(std::uint8_t value)
{
    if (!Alive()) return false;
    board_.ByteFromPc(value, baud_);
    return Kept();
}

int BoardPort::Read()
{
    if (!Alive()) return -2;
    // Wait for the next byte or the whole read time-out, waking at each
    // event of the running program (it may send meanwhile).
    const BoardNs deadline = board_.Now() + readMs_ * kNsPerMs;
    for (;;) {
        if (board_.Arrived() > 0) {
            const int b = board_.TakeArrived();
            return Kept() ? b : -2;
        }
        const BoardNs now = board_.Now();
        if (now >= deadline) return Kept() ? -1 : -2;
        const BoardNs next = board_.NextWake();
        const BoardNs until = next > now && next < deadline ? next : deadline;
        board_.GetClock().Sleep(NsToMs(until - now));
        if (!Alive()) return -2;
    }
}

bool BoardPort::Purge()
{
    if (!Alive()) return false;
    board_.PurgeArrived();
    return Kept();
}

int BoardPort::InQueue()
{
    if (!Alive()) return -1;
    const int n = board_.Arrived();
    return Kept() ? n : -1;
}

bool BoardPort::SetDtr(bool on)
{
    if (!Alive()) return false;
    board_.SetDtr(on);
    return Kept();
}

bool BoardPort::SetRts(bool on)
{
    if (!Alive()) return false;
    board_.SetRts(on);
    return Kept();
}

bool BoardPort::SetBreak(bool on)
{
    if (!Alive()) return false;
    board_.SetBreak(on);
    return Kept();
}

int BoardPort::GetCts()
{
    if (!Alive()) return -1;
    const bool cts = board_.Cts();
    return Kept() ? (cts ? 1 : 0) : -1;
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
    const struct {
        const char* name;
        AnalogInput& input;
    } analog[] = {{"KORVANO_BOARD_ADC2", board.Inputs().adc2}, {"KORVANO_BOARD_ADC3", board.Inputs().adc3}};
    for (const auto& a : analog) {
        if (const std::string v = env(a.name); !v.empty() && !ParseAnalogInput(v, a.input, error))
            board.RefuseAttach(std::string(a.name) + "=" + error);
    }
    const struct {
        const char* name;
        void (VirtualBoard::*set)(BoardNs);
    } after[] = {{"KORVANO_BOARD_UNPLUG_MS", &VirtualBoard::UnplugAfterOpen},
                 {"KORVANO_BOARD_SILENT_MS", &VirtualBoard::SilentAfterOpen}};
    for (const auto& a : after) {
        double ms = 0;
        if (const std::string v = env(a.name); v.empty())
            continue;
        else if (ParseMilliseconds(v, ms, error))
            (board.*a.set)(MsToNs(ms));
        else
            board.RefuseAttach(std::string(a.name) + "=" + error);
    }
    if (const std::string pins = env("KORVANO_BOARD_PINS");
        !pins.empty() && !ParsePins(pins, board.Inputs().pb3, board.Inputs().pb4, error))
        board.RefuseAttach("KORVANO_BOARD_PINS=" + error);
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
