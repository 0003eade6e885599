#include "board/program_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kRound = 1e-6;   // 1 ns, as the board settles its lines

std::string ByteText(const RxByte& rx)
{
    char t[32];
    std::snprintf(t, sizeof t, "byte %02X @%ld", rx.value, rx.baud);
    return t;
}

}  // namespace

double ChipClockHz(std::uint8_t fuseLow)
{
    double hz = 0;
    switch (fuseLow & 0x03) {
    case 0: return 0;
    case 1: hz = 4.8e6; break;
    case 2: hz = 9.6e6; break;
    default: hz = 128e3; break;
    }
    return (fuseLow & 0x10) ? hz : hz / 8;   // CKDIV8 programmed: / 8
}

double StartupMs(std::uint8_t fuseLow)
{
    switch ((fuseLow >> 2) & 0x03) {
    case 0: return 0;
    case 1: return 4;
    default: return 64;
    }
}

ProgramRunner::ProgramRunner(VirtualBoard& board)
    : board_(board), tx_(board), boot_(*this), firmware_(*this)
{
}

void ProgramRunner::Start(double ms)
{
    rx_.clear();
    timers_.clear();
    busyUntil_ = -1;
    const std::uint8_t low = board_.GetChip().Memory().fuseLow;
    const double hz = ChipClockHz(low);
    if (hz == 0) {
        what_ = Running::Nothing;
        char t[96];
        std::snprintf(t, sizeof t, "no clock: low fuse %02X selects an external clock, nothing runs", low);
        Fault(ms, t);
        return;
    }
    tx_.SetBaud(std::lround(kChipBaud * hz / 4.8e6));
    what_ = Running::Starting;
    startAt_ = ms + StartupMs(low);
}

void ProgramRunner::Stop(double ms)
{
    tx_.Stop(ms);
    what_ = Running::Nothing;
    startAt_ = -1;
    rx_.clear();
    timers_.clear();
    busyUntil_ = -1;
}

void ProgramRunner::Begin(double ms)
{
    const auto& flash = board_.GetChip().Memory().flash;
    const auto erased = [&](int from, int to) {
        return std::all_of(flash.begin() + from, flash.begin() + to, [](std::uint8_t b) { return b == 0xFF; });
    };
    what_ = Running::Nothing;
    if (erased(0, kFlashSize)) {
        Event(ms, "flash erased: nothing runs");
    } else if ((flash[0] | flash[1] << 8) != kBootJump) {
        Launch(Running::Firmware, ms);
    } else if (erased(kBootStart, kFlashSize)) {
        Event(ms, "jump to 0x180, no bootloader there: nothing runs");
    } else {
        Launch(Running::Bootloader, ms);
    }
}

void ProgramRunner::Launch(Running what, double ms)
{
    timers_.clear();
    busyUntil_ = -1;
    what_ = what;
    if (what == Running::Bootloader)
        boot_.Begin(ms);
    else
        firmware_.Begin(ms);
}

void ProgramRunner::JumpToResetSlot(double ms)
{
    const auto& flash = board_.GetChip().Memory().flash;
    if (flash[kResetSlot + 1] == 0xFF) {   // no RJMP there (0xCx)
        Event(ms, "reset slot 0x17E erased: runs on into the bootloader");
        Launch(Running::Bootloader, ms);
    } else {
        Launch(Running::Firmware, ms);
    }
}

void ProgramRunner::ByteFromPc(double ms, std::uint8_t value, long baud)
{
    if (what_ == Running::Nothing) return;
    rx_.push_back({ms, ms + CharMs(baud), value, baud});
}

void ProgramRunner::LinesChanged(double ms)
{
    Advance(ms);
    if (what_ == Running::Bootloader) boot_.Lines(ms);
}

double ProgramRunner::NextEventMs()
{
    double next = -1;
    const auto consider = [&next](double t) {
        if (next < 0 || t < next) next = t;
    };
    if (what_ == Running::Starting) consider(startAt_);
    if (!rx_.empty()) consider(rx_.front().end);
    if (!timers_.empty()) consider(timers_.begin()->first);
    return next;
}

void ProgramRunner::Advance(double ms)
{
    // Everything due by ms, in time order; an action may add more.
    for (;;) {
        const double next = NextEventMs();
        if (next < 0 || next > ms + kRound) return;
        if (what_ == Running::Starting && startAt_ == next) {
            Begin(next);
        } else if (!rx_.empty() && rx_.front().end == next) {
            const RxByte rx = rx_.front();
            rx_.pop_front();
            Take(rx);
        } else {
            auto it = timers_.begin();
            auto action = std::move(it->second);
            timers_.erase(it);
            action(next);
        }
    }
}

void ProgramRunner::Take(const RxByte& rx)
{
    if (what_ == Running::Nothing) return;
    if (what_ == Running::Starting || rx.start < startAt_) {
        Fault(rx.end, ByteText(rx) + " lost: the chip is still starting");
        return;
    }
    if (rx.start < tx_.FreeAt()) {
        Fault(rx.end, ByteText(rx) + " lost: the chip is busy sending");
        return;
    }
    if (rx.start < busyUntil_) {
        Fault(rx.end, ByteText(rx) + " lost: the chip is busy " + busyWhy_);
        return;
    }
    if (what_ == Running::Bootloader)
        boot_.Byte(rx);
    else
        firmware_.Byte(rx);
}

bool ProgramRunner::Understood(const RxByte& rx)
{
    if (rx.baud == tx_.Baud()) return true;
    char t[32];
    std::snprintf(t, sizeof t, "%ld", tx_.Baud());
    Fault(rx.end, ByteText(rx) + " garbled: the chip listens at " + t);
    return false;
}

void ProgramRunner::BusyUntil(double ms, const char* why)
{
    if (ms <= busyUntil_) return;
    busyUntil_ = ms;
    busyWhy_ = why;
}

void ProgramRunner::At(double ms, std::function<void(double)> action)
{
    timers_.emplace(ms, std::move(action));
}

void ProgramRunner::Event(double ms, const std::string& text)
{
    board_.GetTrace().Add(ms, TraceKind::Chip, text);
}

void ProgramRunner::Fault(double ms, const std::string& text)
{
    board_.GetTrace().Add(ms, TraceKind::Fault, text);
}
