#include "board/virtual_board.h"

#include "board/running_chip.h"
#include "board/board_speed.h"
#include "board/state_file.h"
#include "files/files_in_use.h"

#include <cstdio>
#include <limits>

VirtualBoard::VirtualBoard(Clock& clock)
    : clock_(clock), t0_(clock.Ticks()), chip_(trace_), isp_(chip_, trace_)
{
    auto runner = std::make_unique<RunningChip>(*this);
    runner_ = runner.get();
    program_ = std::move(runner);
}

VirtualBoard::~VirtualBoard()
{
    std::string error;
    if (!vcd_.Finish(Now(), &error)) {
        trace_.Add(Now(), TraceKind::Fault, "KORVANO_BOARD_VCD: " + error);
        std::fprintf(stderr, "KORVANO_BOARD_VCD: %s\n", error.c_str());
    }
    UnlockState();
    trace_.Flush();
}

BoardNs VirtualBoard::ClockNs() const
{
    return TicksToNs(clock_.Ticks() - t0_, clock_.Frequency());
}

BoardNs VirtualBoard::Now() const { return speed_.At(ClockNs()); }

void VirtualBoard::SetSlowing(int slowing)
{
    const BoardNs now = Settle(Now());
    if (slowing == speed_.Slowing()) return;
    speed_.SetSlowing(ClockNs(), slowing);
    trace_.Add(now, TraceKind::Note, "speed " + SlowingText(slowing));
}

void VirtualBoard::Pause()
{
    const BoardNs now = Settle(Now());
    if (speed_.Paused()) return;
    speed_.Pause(ClockNs());
    trace_.Add(now, TraceKind::Note, "paused");
}

void VirtualBoard::Resume()
{
    if (runner_) {
        runner_->HaltAfterOne(false);
        runner_->HaltOnPortChange(false);
        runner_->Resume();
    }
    if (!speed_.Paused()) return;
    speed_.Resume(ClockNs());
    trace_.Add(Now(), TraceKind::Note, "runs on at " + SlowingText(speed_.Slowing()));
}

bool VirtualBoard::ProgramRuns(std::string& why) const
{
    const ChipRun run = runner_ ? runner_->What() : ChipRun::Off;
    if (run == ChipRun::Running || run == ChipRun::Sleeping || run == ChipRun::Starting) return true;
    why = !runner_ ? "no chip program on this board"
          : !powered_ ? "the board has no supply"
          : jumper_ == ResetJumper::Gnd ? "RES is at GND: the chip does not run"
                                        : "the chip runs no program now";
    return false;
}

bool VirtualBoard::Step(std::string& why)
{
    Pause();
    if (!ProgramRuns(why)) return false;
    // One instruction: the chip runs towards a second ahead and halts after
    // it (a sleeping chip after it wakes; at the latest that second on).
    runner_->Resume();
    runner_->HaltAfterOne(true);
    const BoardNs goal = Now() + kNsPerSecond;
    if (Settle(goal) == goal) speed_.StandAt(ClockNs(), goal);
    runner_->HaltAfterOne(false);
    return true;
}

bool VirtualBoard::RunToPortChange(std::string& why)
{
    const BoardNs now = Settle(Now());
    if (!ProgramRuns(why)) return false;
    runner_->Resume();
    runner_->HaltOnPortChange(true);
    if (speed_.Paused()) speed_.Resume(ClockNs());
    trace_.Add(now, TraceKind::Note, "runs at " + SlowingText(speed_.Slowing()) + " until port B changes");
    return true;
}

void VirtualBoard::RealTimeForPort()
{
    if (speed_.RealTime()) return;
    const BoardNs now = Settle(Now());
    const std::string was = speed_.Paused() ? "paused" : SlowingText(speed_.Slowing());
    if (runner_) {
        runner_->HaltAfterOne(false);
        runner_->HaltOnPortChange(false);
        runner_->Resume();
    }
    speed_.Resume(ClockNs());
    speed_.SetSlowing(ClockNs(), 1);
    trace_.Add(now, TraceKind::Note, "real time again for the port's operation (was " + was + ")");
}

void VirtualBoard::RequirePart(const Part& part)
{
    requiredPart_ = &part;
    if (&chip_.GetPart() == &part) return;
    chip_.Memory() = ChipMemory(part);
    chip_.Reset();
}

bool VirtualBoard::PartAllowed(const ChipMemory& memory, std::string& error) const
{
    if (!requiredPart_ || &memory.GetPart() == requiredPart_) return true;
    error = "board state file " + statePath_ + " holds an " + std::string(memory.GetPart().name) +
            ", but KORVANO_BOARD_CHIP=" + std::string(requiredPart_->id) + " names another chip; left unchanged: " +
            "set KORVANO_BOARD_CHIP=" + std::string(memory.GetPart().id) +
            " (or unset it), or name another file in KORVANO_BOARD_STATE";
    return false;
}

bool VirtualBoard::UseStateFile(const std::string& path, std::string& error)
{
    ChipMemory loaded = chip_.Memory();
    bool open = false;
    StateLoad load = LoadState(path, loaded, error, &open);
    statePath_ = path;
    if (load == StateLoad::Loaded && !PartAllowed(loaded, error)) load = StateLoad::Refused;
    switch (load) {
    case StateLoad::Refused:
        statePath_.clear();
        RefuseAttach(error);
        trace_.Add(Now(), TraceKind::Fault, error);
        return false;
    case StateLoad::Loaded:
        chip_.Memory() = loaded;
        trace_.Add(Now(), TraceKind::Note, "chip loaded from " + path);
        if (open != (jumper_ == ResetJumper::Open)) MoveJumper(open ? ResetJumper::Open : ResetJumper::Gnd, Now());
        break;
    case StateLoad::Missing:
        trace_.Add(Now(), TraceKind::Note, "new chip, kept in " + path);
        break;
    }
    chip_.onChange = [this] { SaveChip(); };
    if (attached_ && !LockState(error)) {
        statePath_.clear();
        chip_.onChange = nullptr;
        RefuseAttach(error);
        return false;
    }
    return true;
}

void VirtualBoard::SaveChip()
{
    std::string error;
    if (statePath_.empty()) return;
    // Only under the lock (a port attached, or taken for one change): a
    // program that has the board open is never written over.
    if (!lock_.Held()) {
        if (!lock_.Take(statePath_, error)) {
            trace_.Add(Now(), TraceKind::Fault, "state not saved: " + error);
            return;
        }
        SaveChip();
        lock_.Release();
        return;
    }
    if (SaveState(statePath_, chip_.Memory(), error, jumper_ == ResetJumper::Open)) return;
    trace_.Add(Now(), TraceKind::Fault, "state not saved: " + error);
    if (stateFault_.empty()) stateFault_ = "board state file not saved: " + error;
}

bool VirtualBoard::TakeStateFault(std::string& why)
{
    if (stateFault_.empty()) return false;
    why = stateFault_;
    stateFault_.clear();
    return true;
}

bool VirtualBoard::LockState(std::string& error)
{
    return statePath_.empty() || lock_.Take(statePath_, error);
}

bool VirtualBoard::TraceTo(const std::string& path, std::string& error)
{
    return trace_.WriteTo(path, error);
}

bool VirtualBoard::OpenPendingTrace(std::string& error)
{
    const std::string path = tracePending_;
    const std::string inUse = FileInUseAt(path);
    if (!statePath_.empty() && SameFileOrName(path, statePath_))
        error = "the board state file itself";
    else if (!inUse.empty())
        error = "the file this action reads or writes";
    else if (TraceTo(path, error)) {
        tracePending_.clear();
        tracePath_ = path;
    }
    else
        error = "KORVANO_BOARD_TRACE: " + error;
    if (!tracePending_.empty() && error.rfind("KORVANO_BOARD_TRACE", 0) != 0)
        error = "KORVANO_BOARD_TRACE=" + path + " is " + error + "; name another file for the trace";
    return tracePending_.empty();
}

bool VirtualBoard::OpenPendingVcd(std::string& error)
{
    const std::string path = vcdPending_;
    std::string why;
    if (!statePath_.empty() && SameFileOrName(path, statePath_))
        why = "the board state file itself";
    else if (!tracePath_.empty() && SameFileOrName(path, tracePath_))
        why = "the trace file (KORVANO_BOARD_TRACE)";
    else if (!FileInUseAt(path).empty())
        why = "the file this action reads or writes";
    if (!why.empty()) {
        error = "KORVANO_BOARD_VCD=" + path + " is " + why + "; name another file for the VCD";
        return false;
    }
    if (!vcd_.Open(path, Now(), record_.Last(), why)) {
        error = "KORVANO_BOARD_VCD: " + why;
        return false;
    }
    vcdPending_.clear();
    record_.onChange = [this](BoardNs at, std::uint8_t levels) {
        std::string stopped;
        if (!vcd_.Change(at, levels, stopped)) trace_.Add(at, TraceKind::Fault, stopped);
    };
    return true;
}

void VirtualBoard::SetProgramSide(std::unique_ptr<ProgramSide> side)
{
    runner_ = nullptr;
    program_ = side ? std::move(side) : std::make_unique<ProgramSide>();
}

void VirtualBoard::RefuseAttach(const std::string& reason)
{
    if (refusal_.empty()) refusal_ = reason;
}

int VirtualBoard::Attach(std::string& error)
{
    const BoardNs now = Settle(Now());
    if (!tracePending_.empty() && !OpenPendingTrace(error)) return 0;
    if (!vcdPending_.empty() && !OpenPendingVcd(error)) return 0;
    if (!refusal_.empty()) {
        error = refusal_;
        return 0;
    }
    if (unplugged_) {
        error = "virtual board: unplugged";
        return 0;
    }
    if (attached_) {
        error = "virtual board: in use by another port";
        return 0;
    }
    if (!LockState(error)) return 0;
    // Another program may have changed the chip while no port was open.
    if (!statePath_.empty()) {
        ChipMemory m = chip_.Memory();
        bool open = jumper_ == ResetJumper::Open;
        StateLoad load = LoadState(statePath_, m, error, &open);
        if (load == StateLoad::Loaded && !PartAllowed(m, error)) load = StateLoad::Refused;
        if (load == StateLoad::Refused) {
            UnlockState();
            trace_.Add(now, TraceKind::Fault, error);
            return 0;
        }
        if (load == StateLoad::Loaded && !(m == chip_.Memory())) {
            chip_.Memory() = m;
            trace_.Add(now, TraceKind::Note, "chip loaded again from " + statePath_);
        }
        // Another program may have moved the jumper meanwhile.
        if (load == StateLoad::Loaded && open != (jumper_ == ResetJumper::Open))
            MoveJumper(open ? ResetJumper::Open : ResetJumper::Gnd, now);
    }
    attached_ = true;
    ++port_;
    trace_.Add(now, TraceKind::Note,
               adapter_.Usb() ? "port opened via " + DescribeAdapter(adapter_) : std::string("port opened"));
    AllLinesOff(now);
    if (unplugAfterOpen_ >= 0) UnplugAt(now + unplugAfterOpen_);
    silentAt_ = silentAfterOpen_ >= 0 ? now + silentAfterOpen_ : -1;
    if (silentAt_ >= 0) {
        char text[64];
        std::snprintf(text, sizeof text, "the chip stops answering at %.3f", NsToMs(silentAt_));
        trace_.Add(now, TraceKind::Note, text);
    }
    return port_;
}

void VirtualBoard::Detach(int port)
{
    if (port != port_ || !attached_) return;
    attached_ = false;
    const BoardNs now = Settle(Now());
    UnlockState();
    if (unplugged_) return;
    trace_.Add(now, TraceKind::Note, "port closed");
    AllLinesOff(now);
}

bool VirtualBoard::Alive(int port)
{
    Settle(Now());
    return !unplugged_ && attached_ && port == port_;
}

void VirtualBoard::AllLinesOff(BoardNs at)
{
    ChangeFiltered(txd_, "TXD", false, at);
    ChangeFiltered(dtr_, "DTR", false, at);
    if (rts_) {
        rts_ = false;
        Line(at, "RTS", false);
    }
    UpdatePower(at);
}

void VirtualBoard::Line(BoardNs at, const char* name, bool on)
{
    trace_.Add(at, TraceKind::Line, std::string(name) + (on ? " 1" : " 0"));
}

BoardNs VirtualBoard::Settle(BoardNs now)
{
    if (unplugAt_ >= 0 && now >= unplugAt_ && !unplugged_) {
        const BoardNs at = unplugAt_;
        unplugAt_ = -1;
        if (Settle(at) < at) {
            unplugAt_ = at;   // the chip halted before: the unplug is still to come
            return Now();
        }
        ApplyUnplug(at);
    }
    if (powered_ && jumper_ == ResetJumper::Open) {
        program_->Advance(now);
        // A breakpoint or step stopped the chip on the way: the board stands there.
        if (const BoardNs halt = program_->TakeHalt(); halt >= 0 && halt <= now) {
            speed_.StandAt(ClockNs(), halt);
            now = halt;
        }
    }
    // Edges reach the chip kFilter after the PC made them, in time order;
    // on a tie the data line goes first.
    constexpr BoardNs kNever = std::numeric_limits<BoardNs>::max();
    for (;;) {
        const BoardNs tData = dtr_.pc != dtr_.seen ? dtr_.since + kFilter : kNever;
        const BoardNs tClock = txd_.pc != txd_.seen ? txd_.since + kFilter : kNever;
        if (tData <= tClock && tData <= now) {
            dtr_.seen = dtr_.pc;
        } else if (tClock < tData && tClock <= now) {
            txd_.seen = txd_.pc;
            if (IspActive() && !Silent(tClock)) {
                if (txd_.seen)
                    isp_.Rise(tClock, dtr_.seen);
                else
                    isp_.Fall(tClock);
                UpdateCts(tClock);
            }
        } else {
            break;
        }
    }
    return now;
}

void VirtualBoard::ChangeFiltered(Filtered& line, const char* name, bool on, BoardNs now)
{
    if (line.pc == on) return;
    // A level that ends before it reaches the chip is lost. For the clock
    // that is always a fault; for data only when the clock rose meanwhile
    // (a data glitch between bits, as between two bytes, is harmless).
    const bool clock = &line == &txd_;
    const bool sampled = lastRise_ >= line.since;
    if (line.pc != line.seen && IspActive() && (clock || sampled)) {
        char text[160];
        std::snprintf(text, sizeof text, "%s %d held %.3f ms%s, not seen by the chip (needs %.3f ms)",
                      name, line.pc ? 1 : 0, NsToMs(now - line.since), clock ? "" : " across a clock edge",
                      NsToMs(kFilter));
        trace_.Add(now, TraceKind::Fault, text);
    }
    // A clock level that reached the chip must also last more than two of
    // its cycles, or the chip misses the edge.
    if (clock && line.pc == line.seen && IspActive() && now - line.since <= isp_.MinClockLevel()) {
        char text[64];
        std::snprintf(text, sizeof text, "TXD %d held %.3f ms", line.pc ? 1 : 0, NsToMs(now - line.since));
        isp_.LevelTooShort(now, text);
    }
    line.pc = on;
    line.since = now;
    if (clock && on) lastRise_ = now;
    Line(now, name, on);
}

void VirtualBoard::UpdatePower(BoardNs now)
{
    const bool on = rts_ || dtr_.pc;
    if (on == powered_) return;
    powered_ = on;
    trace_.Add(now, TraceKind::Power, on ? "on" : "off");
    if (on) {
        record_.Supply(now, true);
        if (jumper_ == ResetJumper::Gnd) {
            isp_.Reset(now);
        } else {
            chip_.Reset();
            startedByPowerOn_ = true;
            program_->Start(now);
        }
    } else {
        chip_.Reset();
        if (jumper_ == ResetJumper::Open) program_->Stop(now);
        record_.Supply(now, false);
    }
    UpdateCts(now);
}

void VirtualBoard::UpdateCts(BoardNs at)
{
    bool level = false;
    if (powered_ && !Silent(at)) level = jumper_ == ResetJumper::Gnd ? isp_.Miso() : program_->Pb1(at);
    if (level == cts_) return;
    cts_ = level;
    Line(at, "CTS", level);
    ctsHistory_.emplace_back(at, level);
    // A few ms are enough for an adapter's last report.
    while (ctsHistory_.size() > 2 && ctsHistory_[1].first < at - 20 * kNsPerMs) ctsHistory_.pop_front();
}

bool VirtualBoard::CtsAt(BoardNs at)
{
    bool level = Cts();
    for (auto it = ctsHistory_.rbegin(); it != ctsHistory_.rend(); ++it) {
        if (it->first <= at) return it->second;
        level = !it->second;   // before this change the level was the other one
    }
    return level;
}

void VirtualBoard::SetDtr(bool on)
{
    const BoardNs now = Settle(Now());
    ChangeFiltered(dtr_, "DTR", on, now);
    UpdatePower(now);
    if (powered_ && jumper_ == ResetJumper::Open) program_->LinesChanged(now);
}

void VirtualBoard::SetRts(bool on)
{
    const BoardNs now = Settle(Now());
    if (rts_ == on) return;
    rts_ = on;
    Line(now, "RTS", on);
    UpdatePower(now);
    if (powered_ && jumper_ == ResetJumper::Open) program_->LinesChanged(now);
}

void VirtualBoard::SetBreak(bool on)
{
    const BoardNs now = Settle(Now());
    ChangeFiltered(txd_, "TXD", on, now);
    if (powered_ && jumper_ == ResetJumper::Open) program_->LinesChanged(now);
}

bool VirtualBoard::Cts()
{
    const BoardNs now = Settle(Now());
    UpdateCts(now);
    return cts_;
}

void VirtualBoard::ByteFromPc(std::uint8_t value, long baud)
{
    const BoardNs now = Settle(Now());
    char text[64];
    std::snprintf(text, sizeof text, "sent %02X @%ld%s", value, baud, txd_.pc ? " (lost: break held)" : "");
    trace_.Add(now, TraceKind::Byte, text);
    // The byte leaves when the ones before it have left.
    const BoardNs start = pcTx_.Start(now, baud);
    if (!txd_.pc && powered_ && jumper_ == ResetJumper::Open && !Silent(start))
        program_->ByteFromPc(start, value, baud);
}

void VirtualBoard::QueueToPc(std::uint8_t value, BoardNs arrival, long baud)
{
    if (Silent(arrival)) return;   // the chip's answers no longer come
    toPc_.push_back({value, arrival, baud});
}

void VirtualBoard::DropToPcAfter(BoardNs at)
{
    while (!toPc_.empty() && toPc_.back().arrival > at) toPc_.pop_back();
}

void VirtualBoard::DropGarbled(BoardNs now)
{
    for (auto it = toPc_.begin(); it != toPc_.end() && it->arrival <= now;) {
        if (it->baud == 0 || it->baud == pcBaud_) {
            ++it;
            continue;
        }
        char text[96];
        std::snprintf(text, sizeof text, "byte %02X @%ld garbled: the port reads at %ld", it->value, it->baud,
                      pcBaud_);
        trace_.Add(it->arrival, TraceKind::Fault, text);
        it = toPc_.erase(it);
    }
}

BoardNs VirtualBoard::NextWake()
{
    BoardNs next = NextArrival();
    if (powered_ && jumper_ == ResetJumper::Open) {
        const BoardNs event = program_->NextEvent();
        if (event >= 0 && (next < 0 || event < next)) next = event;
    }
    return next;
}

int VirtualBoard::Arrived()
{
    const BoardNs now = Settle(Now());
    DropGarbled(now);
    int n = 0;
    for (const Pending& p : toPc_) {
        if (p.arrival > now) break;
        ++n;
    }
    return n;
}

int VirtualBoard::TakeArrived()
{
    if (Arrived() == 0) return -1;
    const std::uint8_t value = toPc_.front().value;
    toPc_.pop_front();
    char text[16];
    std::snprintf(text, sizeof text, "read %02X", value);
    trace_.Add(Now(), TraceKind::Byte, text);
    return value;
}

int VirtualBoard::ArrivedBy(BoardNs at)
{
    Arrived();
    int n = 0;
    for (const Pending& p : toPc_) {
        if (p.arrival > at) break;
        ++n;
    }
    return n;
}

BoardNs VirtualBoard::NextArrival() const
{
    return toPc_.empty() ? -1 : toPc_.front().arrival;
}

void VirtualBoard::PurgeArrived()
{
    const BoardNs now = Settle(Now());
    while (!toPc_.empty() && toPc_.front().arrival <= now) toPc_.pop_front();
}

bool VirtualBoard::NewChip(std::string& error)
{
    // Under the board's lock like every other change: while another program
    // has the board open, its chip stays as it is.
    const bool borrowed = !statePath_.empty() && !lock_.Held();
    if (borrowed && !lock_.Take(statePath_, error)) return false;
    const BoardNs now = Settle(Now());
    const bool running = powered_ && jumper_ == ResetJumper::Open;
    if (running) program_->Stop(now);
    chip_.Memory() = ChipMemory(chip_.GetPart());
    chip_.Reset();
    if (powered_ && jumper_ == ResetJumper::Gnd) isp_.Reset(now);
    trace_.Add(now, TraceKind::Note, "new chip");
    SaveChip();
    if (running) program_->Start(now);
    UpdateCts(now);
    if (borrowed) lock_.Release();
    return true;
}

void VirtualBoard::SetResetJumper(ResetJumper jumper)
{
    const BoardNs now = Settle(Now());
    if (jumper == jumper_) return;
    MoveJumper(jumper, now);
    KeepJumper();
}

void VirtualBoard::MoveJumper(ResetJumper jumper, BoardNs now)
{
    jumper_ = jumper;
    trace_.Add(now, TraceKind::Note, jumper == ResetJumper::Gnd ? "RES to GND" : "RES open");
    if (powered_) {
        if (jumper == ResetJumper::Gnd) {
            program_->Stop(now);
            isp_.Reset(now);
        } else {
            chip_.Reset();
            startedByPowerOn_ = false;
            program_->Start(now);
        }
    }
    UpdateCts(now);
}

void VirtualBoard::KeepJumper()
{
    if (statePath_.empty()) return;
    if (lock_.Held()) {
        SaveChip();
        return;
    }
    // No port open here: the file may hold what another program wrote
    // since; it keeps that chip, with the jumper where it is now.
    std::string error;
    if (!lock_.Take(statePath_, error)) {
        trace_.Add(Now(), TraceKind::Note, "jumper not kept: " + error);
        return;
    }
    ChipMemory m = chip_.Memory();
    if (LoadState(statePath_, m, error) == StateLoad::Loaded && PartAllowed(m, error)) chip_.Memory() = m;
    SaveChip();
    lock_.Release();
}

void VirtualBoard::SetUnplugged(bool unplugged)
{
    const BoardNs now = Settle(Now());
    if (unplugged && !unplugged_) {
        ApplyUnplug(now);
    } else if (!unplugged && unplugged_) {
        unplugged_ = false;
        trace_.Add(now, TraceKind::Note, "plugged in");
    }
}

void VirtualBoard::UnplugAt(BoardNs at)
{
    unplugAt_ = at;
    Settle(Now());
}

bool VirtualBoard::Unplugged()
{
    Settle(Now());
    return unplugged_;
}

void VirtualBoard::ApplyUnplug(BoardNs at)
{
    unplugAt_ = -1;
    trace_.Add(at, TraceKind::Note, "unplugged");
    // The adapter's lines die with it.
    AllLinesOff(at);
    unplugged_ = true;
    attached_ = false;
    UnlockState();
    trace_.Flush();
}
