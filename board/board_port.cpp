#include "board/board_port.h"

#include "board/gdb_server.h"

#include "files/user_folder.h"
#include "serial/port_problem.h"
#include "serial/serial_line.h"
#include "serial/usb_latency.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

BoardPort::BoardPort(VirtualBoard& board, int id)
    : board_(board), id_(id), adapter_(board.Adapter()), openedAt_(board.Now())
{
    // As the tools lower a real FTDI adapter's timer where they may.
    latencyMs_ = adapter_.latencyLocked ? adapter_.latencyMs : 1;
}

AdapterKind BoardPort::Adapter() const { return adapter_.named ? adapter_.kind : AdapterKind::Unknown; }

std::string BoardPort::OpenNote() const
{
    if (!adapter_.Traits().latencyTimer || !adapter_.latencyLocked) return {};
    return LatencyNote("(virtual board)", adapter_.latencyMs);
}

void BoardPort::Trips(int n)
{
    board_.RealTimeForPort();
    if (!adapter_.Usb()) return;
    const BoardNs end = board_.Now() + n * adapter_.roundTrip;
    for (BoardNs now = board_.Now(); now < end; now = board_.Now()) board_.GetClock().Spin(NsToMs(end - now));
}

BoardNs BoardPort::PacketNs() const
{
    return adapter_.Traits().packets == AdapterPackets::LatencyTimer ? latencyMs_ * kNsPerMs : kNsPerMs;
}

int BoardPort::Visible()
{
    if (adapter_.Traits().packets == AdapterPackets::Direct) return board_.Arrived();
    const BoardNs now = board_.Now();
    const BoardNs tick = PacketNs();
    const BoardNs last = openedAt_ + (now - openedAt_) / tick * tick;
    int n = board_.ArrivedBy(last);
    // An FTDI chip also sends whenever 62 bytes wait.
    if (const int packet = adapter_.Traits().packetBytes; packet > 0) n += (board_.Arrived() - n) / packet * packet;
    return n;
}

BoardNs BoardPort::NextDelivery()
{
    const BoardNs next = board_.NextArrival();
    if (next < 0 || adapter_.Traits().packets == AdapterPackets::Direct) return next;
    const BoardNs now = board_.Now();
    const BoardNs at = next > now ? next : now;
    const BoardNs tick = PacketNs();
    // The packet time at or after the byte's arrival (after now).
    const BoardNs k = (at - openedAt_ + tick - 1) / tick;
    BoardNs t = openedAt_ + k * tick;
    if (t <= now) t += tick;
    return t;
}

PortStatus BoardPort::Fault()
{
    // Every operation passes here (a read after each of its waits): the
    // tools' waits are in real time, so the board runs in real time again.
    board_.RealTimeForPort();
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
    if (const PortStatus dead = Fault()) return dead;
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
    if (const PortStatus dead = Fault()) return dead;
    board_.ByteFromPc(value, baud_);
    return Kept();
}

PortStatus BoardPort::Read(int& byte)
{
    byte = -1;
    if (const PortStatus dead = Fault()) return dead;
    // Wait for the next byte or the whole read time-out, waking at each
    // event of the running program (it may send meanwhile). The board
    // counts in its own time: where this wait ends in real time needs no
    // spin (Doze; on the virtual clock the same exact steps as Sleep).
    const BoardNs deadline = board_.Now() + readMs_ * kNsPerMs;
    for (;;) {
        if (Visible() > 0) {
            byte = board_.TakeArrived();
            return Kept();
        }
        const BoardNs now = board_.Now();
        if (now >= deadline) return Kept();
        BoardNs next = board_.NextWake();
        if (adapter_.Traits().packets != AdapterPackets::Direct) {
            // Bytes that arrived wait for their packet.
            const BoardNs delivery = NextDelivery();
            if (delivery > now && (next <= now || delivery < next)) next = delivery;
        }
        const BoardNs until = next > now && next < deadline ? next : deadline;
        board_.GetClock().Doze(NsToMs(until - now));
        if (const PortStatus dead = Fault()) return dead;
    }
}

PortStatus BoardPort::Purge()
{
    if (const PortStatus dead = Fault()) return dead;
    board_.PurgeArrived();
    return Kept();
}

PortStatus BoardPort::InQueue(int& count)
{
    count = 0;
    if (const PortStatus dead = Fault()) return dead;
    count = Visible();
    return Kept();
}

PortStatus BoardPort::SetDtr(bool on)
{
    Trips(1);
    if (const PortStatus dead = Fault()) return dead;
    if (!adapter_.Traits().rtsOnlyWithDtr) {
        board_.SetDtr(on);
        return Kept();
    }
    // Both lines in one transfer; the one that comes on first, so that the
    // supply does not drop between the two.
    if (rts_) {
        board_.SetRts(true);
        board_.SetDtr(on);
    } else {
        board_.SetDtr(on);
        board_.SetRts(false);
    }
    return Kept();
}

PortStatus BoardPort::SetRts(bool on)
{
    if (adapter_.Traits().rtsOnlyWithDtr) {
        // The driver keeps it for the next DTR change; nothing goes out.
        if (const PortStatus dead = Fault()) return dead;
        rts_ = on;
        return Kept();
    }
    Trips(1);
    if (const PortStatus dead = Fault()) return dead;
    board_.SetRts(on);
    return Kept();
}

PortStatus BoardPort::SetBreak(bool on)
{
    Trips(adapter_.BreakTrips());
    if (const PortStatus dead = Fault()) return dead;
    board_.SetBreak(on);
    return Kept();
}

PortStatus BoardPort::GetCts(bool& on)
{
    on = false;
    if (adapter_.Traits().staleCts) {
        // The driver answers from the device's last interrupt report, which
        // carries the level the device had ready at the poll before it.
        if (const PortStatus dead = Fault()) return dead;
        const BoardNs now = board_.Now();
        const BoardNs every = MsToNs(adapter_.Traits().reportMs);
        on = board_.CtsAt(openedAt_ + (now - openedAt_) / every * every - every);
        return Kept();
    }
    Trips(1);
    if (const PortStatus dead = Fault()) return dead;
    on = board_.Cts();
    return Kept();
}

PortOpener BoardOpener(VirtualBoard& board)
{
    return [&board](const std::string&, OpenError& error) -> std::unique_ptr<PortBackend> {
        board.RealTimeForPort();
        const int id = board.Attach(error.text);
        if (id == 0) {
            if (board.HeldElsewhere()) error.code = InUseCode();   // another program has the board open
            return nullptr;
        }
        return std::make_unique<BoardPort>(board, id);
    };
}

std::string SharedChipFile(std::string& error)
{
    std::string why;
    const std::string file = UserFile(UserFolderKind::State, "virtual-chip", why);
    if (file.empty()) error = "no folder for the virtual chip: " + why + " (set KORVANO_BOARD_STATE to a file)";
    return file;
}

namespace {

// The table's ids: "attiny13, attiny25 or attiny85".
std::string PartIds()
{
    std::string text;
    const auto parts = Parts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) text += i + 1 == parts.size() ? " or " : ", ";
        text += parts[i].id;
    }
    return text;
}

}  // namespace

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// KORVANO_BOARD_CHIP, then KORVANO_BOARD_STATE: a file must hold the part named.
void ConfigureChip(VirtualBoard& board)
{
    std::string error;
    if (const std::string chip = Env("KORVANO_BOARD_CHIP"); !chip.empty()) {
        const Part* part = PartByName(chip);
        if (part && part->id == chip)
            board.RequirePart(*part);
        else
            board.RefuseAttach("KORVANO_BOARD_CHIP=" + chip + ": use " + PartIds());
    }
    // Unset: the shared chip both tools keep, as a real chip keeps its flash;
    // set but empty: a chip of this run only.
    const char* named = std::getenv("KORVANO_BOARD_STATE");
    const std::string state = named ? named : SharedChipFile(error);
    if (!named && state.empty())
        board.RefuseAttach(error);
    else if (!state.empty())
        board.UseStateFile(state, error);
}

// The analog inputs, the switches, the adapter and the faults from outside.
void ConfigureSurroundings(VirtualBoard& board)
{
    std::string error;
    const struct {
        const char* name;
        AnalogInput& input;
    } analog[] = {{"KORVANO_BOARD_ADC2", board.Inputs().adc2}, {"KORVANO_BOARD_ADC3", board.Inputs().adc3}};
    for (const auto& a : analog) {
        if (const std::string v = Env(a.name); !v.empty() && !ParseAnalogInput(v, a.input, error))
            board.RefuseAttach(std::string(a.name) + "=" + error);
    }
    const struct {
        const char* name;
        void (VirtualBoard::*set)(BoardNs);
    } after[] = {{"KORVANO_BOARD_UNPLUG_MS", &VirtualBoard::UnplugAfterOpen},
                 {"KORVANO_BOARD_SILENT_MS", &VirtualBoard::SilentAfterOpen}};
    for (const auto& a : after) {
        double ms = 0;
        if (const std::string v = Env(a.name); v.empty())
            continue;
        else if (ParseMilliseconds(v, ms, error))
            (board.*a.set)(MsToNs(ms));
        else
            board.RefuseAttach(std::string(a.name) + "=" + error);
    }
    if (const std::string adapter = Env("KORVANO_BOARD_ADAPTER"); !adapter.empty()) {
        AdapterModel model;
        if (ParseAdapter(adapter, model, error))
            board.SetAdapter(model);
        else
            board.RefuseAttach("KORVANO_BOARD_ADAPTER=" + error);
    }
    if (const std::string speed = Env("KORVANO_BOARD_SPEED"); !speed.empty()) {
        int slowing = 1;
        if (ParseBoardSpeed(speed, slowing, error))
            board.SetSlowing(slowing);
        else
            board.RefuseAttach("KORVANO_BOARD_SPEED=" + error);
    }
    if (const std::string gdb = Env("KORVANO_BOARD_GDB"); !gdb.empty()) {
        int port = 0;
        if (ParseGdbPort(gdb, port, error))
            board.ServeGdbOn(port);
        else
            board.RefuseAttach("KORVANO_BOARD_GDB=" + error);
    }
    if (const std::string pins = Env("KORVANO_BOARD_PINS");
        !pins.empty() && !ParsePins(pins, board.Inputs().pb3, board.Inputs().pb4, error))
        board.RefuseAttach("KORVANO_BOARD_PINS=" + error);
}

}  // namespace

void ConfigureFromEnvironment(VirtualBoard& board)
{
    board.TraceWhenAttached(Env("KORVANO_BOARD_TRACE"));
    board.VcdWhenAttached(Env("KORVANO_BOARD_VCD"));
    // The jumper where the state file kept it, unless the variable moves it.
    ConfigureChip(board);
    const std::string reset = Env("KORVANO_BOARD_RESET");
    if (reset == "open")
        board.SetResetJumper(ResetJumper::Open);
    else if (reset == "gnd")
        board.SetResetJumper(ResetJumper::Gnd);
    else if (!reset.empty())
        board.RefuseAttach("KORVANO_BOARD_RESET=" + reset + ": use gnd or open");
    ConfigureSurroundings(board);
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
