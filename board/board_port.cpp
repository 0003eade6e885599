#include "board/board_port.h"

#include "serial/serial_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

PortStatus BoardPort::Alive()
{
    if (board_.Alive(id_)) return Kept();
    reason_ = "virtual board: unplugged";
    return ENODEV;
}

PortStatus BoardPort::Kept()
{
    return board_.TakeStateFault(reason_) ? EIO : 0;
}

PortStatus BoardPort::Configure(long baud)
{
    if (const PortStatus dead = Alive()) return dead;
    if (baud <= 0) return EINVAL;
    baud_ = baud;
    board_.SetPcBaud(baud);
    return Kept();
}

void BoardPort::SetTimeouts(int readMs, int)
{
    readMs_ = readMs;
}

PortStatus BoardPort::Write(std::uint8_t value)
{
    if (const PortStatus dead = Alive()) return dead;
    board_.ByteFromPc(value, baud_);
    return Kept();
}

PortStatus BoardPort::Read(int& byte)
{
    byte = -1;
    if (const PortStatus dead = Alive()) return dead;
    // Wait for the next byte or the whole read time-out, waking at each
    // event of the running program (it may send meanwhile).
    const BoardNs deadline = board_.Now() + readMs_ * kNsPerMs;
    for (;;) {
        if (board_.Arrived() > 0) {
            byte = board_.TakeArrived();
            return Kept();
        }
        const BoardNs now = board_.Now();
        if (now >= deadline) return Kept();
        const BoardNs next = board_.NextWake();
        const BoardNs until = next > now && next < deadline ? next : deadline;
        board_.GetClock().Sleep(NsToMs(until - now));
        if (const PortStatus dead = Alive()) return dead;
    }
}

PortStatus BoardPort::Purge()
{
    if (const PortStatus dead = Alive()) return dead;
    board_.PurgeArrived();
    return Kept();
}

PortStatus BoardPort::InQueue(int& count)
{
    count = 0;
    if (const PortStatus dead = Alive()) return dead;
    count = board_.Arrived();
    return Kept();
}

PortStatus BoardPort::SetDtr(bool on)
{
    if (const PortStatus dead = Alive()) return dead;
    board_.SetDtr(on);
    return Kept();
}

PortStatus BoardPort::SetRts(bool on)
{
    if (const PortStatus dead = Alive()) return dead;
    board_.SetRts(on);
    return Kept();
}

PortStatus BoardPort::SetBreak(bool on)
{
    if (const PortStatus dead = Alive()) return dead;
    board_.SetBreak(on);
    return Kept();
}

PortStatus BoardPort::GetCts(bool& on)
{
    on = false;
    if (const PortStatus dead = Alive()) return dead;
    on = board_.Cts();
    return Kept();
}

PortOpener BoardOpener(VirtualBoard& board)
{
    return [&board](const std::string&, OpenError& error) -> std::unique_ptr<PortBackend> {
        const int id = board.Attach(error.text);
        if (id == 0) return nullptr;
        return std::make_unique<BoardPort>(board, id);
    };
}

std::string SharedChipFile(std::string& error)
{
    namespace fs = std::filesystem;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    fs::path folder;
    if (xdg && fs::path(xdg).is_absolute())  // a relative one is to be ignored
        folder = fs::path(xdg) / "korvano";
    else if (home && *home)
        folder = fs::path(home) / ".local" / "state" / "korvano";
    else {
        error = "no folder for the virtual chip: neither XDG_STATE_HOME nor HOME is set "
                "(set KORVANO_BOARD_STATE to a file)";
        return "";
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        error = "the folder for the virtual chip cannot be made: " + folder.string() + ": " +
                (ec ? ec.message() : "not a folder") + " (set KORVANO_BOARD_STATE to a file)";
        return "";
    }
    return (folder / "virtual-chip").string();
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
    board.TraceWhenAttached(env("KORVANO_BOARD_TRACE"));
    // Unset: the shared chip both tools keep, as a real chip keeps its flash;
    // set but empty: a chip of this run only.
    const char* named = std::getenv("KORVANO_BOARD_STATE");
    const std::string state = named ? named : SharedChipFile(error);
    if (!named && state.empty())
        board.RefuseAttach(error);
    else if (!state.empty())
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
VirtualBoardScope* installed = nullptr;  // the innermost board scope
}

VirtualBoardScope::VirtualBoardScope(Clock& clock)
    : board_(std::make_unique<VirtualBoard>(clock)), previous_(installed)
{
    ConfigureFromEnvironment(*board_);
    line_.UseVirtualOpener(BoardOpener(*board_));
    installed = this;
}

VirtualBoardScope::~VirtualBoardScope() { installed = previous_; }

VirtualBoard& TheVirtualBoard()
{
    if (!installed) {
        std::fputs("TheVirtualBoard: no board installed (VirtualBoardScope)\n", stderr);
        std::abort();
    }
    return installed->Board();
}
