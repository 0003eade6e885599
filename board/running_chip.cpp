#include "board/running_chip.h"

#include "board/core_layout.h"
#include "board/uart.h"
#include "board/unmodelled.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Where an OSCCAL value puts the RC oscillator, in steps. From 0x00 to 0x7F
// linear over the data sheet's range (0x7F twice as fast as 0x00: 0x00
// gives 50-100 % of the nominal clock, 0x3F 75-150 %, 0x7F 100-200 %).
// An 8-bit OSCCAL (ATtiny25/45/85) has a second, overlapping range from
// 0x80 to 0xFF, also doubling, that starts at 1.5 times the first's lowest
// clock (0x80 lies at about 0x40's clock): a model of the data sheet's
// curves, not measured on a chip.
double OsccalSteps(int osccal)
{
    return osccal < 0x80 ? 127.0 + osccal : 1.5 * (127.0 + (osccal - 0x80));
}

// The oscillator at an OSCCAL value, exact at the factory byte of that
// clock. The 128 kHz oscillator is not trimmed.
double TrimmedHz(double nominal, int osccal, int factory)
{
    return nominal * OsccalSteps(osccal) / OsccalSteps(factory);
}

}  // namespace

BoardNs RunningChip::StartupNs() const
{
    // The data sheet's "14CK + 64 ms": CK are cycles of the oscillator as it
    // starts (the first calibration byte loaded, before the prescaler).
    const ChipMemory& mem = board_.GetChip().Memory();
    const Part& part = mem.GetPart();
    const Fuses fuses = mem.FuseValues();
    const BoardNs delay = MsToNs(StartUpMs(part, fuses));
    const ClockSource* clock = ClockOf(part, fuses);
    const CoreLayout* layout = LayoutOf(part);
    if (!clock || clock->hz == 0 || !layout) return delay;
    const int mask = (1 << layout->osccalBits) - 1;
    const double hz = clock->calibration < 0 ? clock->hz
                                             : TrimmedHz(clock->hz, mem.calibration[0] & mask,
                                                         mem.calibration[static_cast<std::size_t>(clock->calibration)] & mask);
    return delay + PeriodsToNs(StartUpClocks(part, fuses), std::llround(hz));
}

void RunningChip::Start(BoardNs at)
{
    Stop(at);
    const ChipMemory& mem = board_.GetChip().Memory();
    const ClockSource* clock = ClockOf(mem.GetPart(), mem.FuseValues());
    nominalHz_ = clock ? clock->hz : 0;   // the oscillator; CLKPR divides it
    if (nominalHz_ == 0) {
        const bool external = FieldValue(mem.GetPart(), "CKSEL", mem.FuseValues()) == 0;
        char t[112];
        std::snprintf(t, sizeof t, "no clock: low fuse %02X selects %s, nothing runs", mem.fuseLow,
                      external ? "an external clock" : "a crystal");
        board_.GetTrace().Add(at, TraceKind::Fault, t);
        return;
    }
    starting_ = true;
    startAt_ = at + StartupNs();
    now_ = at;
}

void RunningChip::Stop(BoardNs at)
{
    if (core_) {
        SyncEeprom();
        lastMcusr_ = board_.Powered() ? core_->Mcusr() : 0;
    }
    restartCause_ = 0;
    core_.reset();
    starting_ = false;
    stopped_ = false;
    lackingSeen_.clear();
    unmodelledTold_.clear();
    pb2Bytes_.clear();
    byteLevel_ = false;
    pb1_.clear();
    pb1Level_ = false;
    rxStart_ = -1;
    board_.DropToPcAfter(at);
    board_.Record().Pins(at, 0);   // the pins let go
}

void RunningChip::Begin(BoardNs at)
{
    starting_ = false;
    const ChipMemory& mem = board_.GetChip().Memory();
    const Part& part = mem.GetPart();
    const Fuses fuses = mem.FuseValues();
    const ClockSource* clock = ClockOf(part, fuses);
    const auto cannotRun = [&](const std::string& why) {
        board_.GetTrace().Add(at, TraceKind::Fault,
                              "the simulated " + std::string(part.name) + " could not be created: " + why);
    };
    const CoreLayout* layout = LayoutOf(part);
    if (!layout) {
        cannotRun(AvrCore::CoreProblem(part));
        return;
    }
    osccalBits_ = layout->osccalBits;
    const int mask = (1 << osccalBits_) - 1;
    // At reset the chip loads its first calibration byte (the ATtiny13's
    // 9.6 MHz one), whatever the clock (a program at 4.8 MHz loads that
    // clock's byte itself).
    const std::uint8_t loaded = static_cast<std::uint8_t>(mem.calibration[0] & mask);
    trimmed_ = clock && clock->calibration >= 0;
    factoryOsccal_ = static_cast<std::uint8_t>(mem.calibration[trimmed_ ? clock->calibration : 0] & mask);
    division_ = Programmed(part, "CKDIV8", fuses) ? 3 : 0;
    osccal_ = loaded;
    hz_ = ClockNow();
    if (std::all_of(mem.flash.begin(), mem.flash.end(), [](std::uint8_t b) { return b == 0xFF; })) {
        Event(at, "flash erased: nothing runs");
        return;
    }
    // MCUSR: PORF alone after power-on; a reset adds its flag to the others.
    std::uint8_t mcusr = AvrCore::kPorf;
    if (restartCause_ != 0)
        mcusr = static_cast<std::uint8_t>(lastMcusr_ | restartCause_);
    else if (!board_.StartedByPowerOn())
        mcusr = static_cast<std::uint8_t>(lastMcusr_ | AvrCore::kExtrf);
    restartCause_ = 0;
    core_ = std::make_unique<AvrCore>(mem, loaded, static_cast<double>(hz_), mcusr);
    if (!core_->Ok()) {
        cannotRun(core_->Problem());
        core_.reset();
        return;
    }
    base_ = at;
    baseCycle_ = 0;
    now_ = at;
    rxFrom_ = at;
    WireCore();
    char t[96];
    std::snprintf(t, sizeof t, "run from 0x0000 at %.3f MHz (low fuse %02X, OSCCAL %02X)",
                  static_cast<double>(hz_) / 1e6, mem.fuseLow, loaded);
    Event(at, t);
}

// The core's callbacks, and the pins' levels from the board.
void RunningChip::WireCore()
{
    core_->onPortChange = [this] { OnPort(); };
    core_->onOsccal = [this](std::uint8_t osccal) {
        osccal_ = osccal;
        Reclock();
    };
    core_->onClockDivision = [this](int division) {
        division_ = division;
        Reclock();
    };
    core_->onLacking = [this](std::uint16_t pc, std::uint16_t op) {
        if (!lackingSeen_.insert(pc).second) return;
        char t[112];
        std::snprintf(t, sizeof t, "instruction %04X at 0x%04X does not exist on the %s: not executed", op, pc,
                      std::string(board_.GetChip().GetPart().name).c_str());
        board_.GetTrace().Add(TimeAt(core_->Cycle()), TraceKind::Fault, t);
    };
    core_->onPageWrite = [this](int address, bool erase) { OnPage(address, erase); };
    core_->onUnmodelled = [this](const UnmodelledUse& use) {
        if (!unmodelledTold_.insert(&use).second) return;
        board_.GetTrace().Add(TimeAt(core_->Cycle()), TraceKind::Model, std::string(use.english),
                              std::string(use.german));
    };
    core_->adcVolts = [this](int channel, std::uint64_t cycle) {
        // ADC2 on PB4, ADC3 on PB3, through the board's divider (10.2 V
        // at the input is VCC at the pin); other channels see 0 V.
        const BoardInputs& in = board_.Inputs();
        if (channel != 2 && channel != 3) return 0.0;
        return (channel == 2 ? in.adc2 : in.adc3).At(NsToMs(TimeAt(cycle))) / 2;
    };
    const BoardInputs& in = board_.Inputs();
    core_->SetInput(0, board_.Dtr());
    core_->SetInput(3, in.pb3);
    core_->SetInput(4, in.pb4);
    pb2_ = board_.Break() || byteLevel_;
    core_->SetInput(2, pb2_);
    levels_ = 0xFF;   // no level yet: the first look is traced
    OnPort();
    for (int address : breakpoints_) core_->SetBreakpoint(address, true);
    for (int address : watches_) core_->SetWatch(address, true);
    core_->HaltAfterOne(haltAfterOne_);
    core_->HaltOnPortChange(haltOnPort_);
}

void RunningChip::SetBreakpoint(int address, bool on)
{
    if (on)
        breakpoints_.insert(address & ~1);
    else
        breakpoints_.erase(address & ~1);
    if (core_) core_->SetBreakpoint(address, on);
}

void RunningChip::ClearBreakpoints()
{
    for (int address : std::set<int>(breakpoints_)) SetBreakpoint(address, false);
}

void RunningChip::SetWatch(int address, bool on)
{
    if (on)
        watches_.insert(address);
    else
        watches_.erase(address);
    if (core_) core_->SetWatch(address, on);
}

void RunningChip::ClearWatches()
{
    for (int address : std::set<int>(watches_)) SetWatch(address, false);
}

void RunningChip::HaltAfterOne(bool on)
{
    haltAfterOne_ = on;
    if (core_) core_->HaltAfterOne(on);
}

void RunningChip::HaltOnPortChange(bool on)
{
    haltOnPort_ = on;
    if (core_) core_->HaltOnPortChange(on);
}

BoardNs RunningChip::TakeHalt()
{
    const BoardNs at = haltAt_;
    haltAt_ = -1;
    return at;
}

void RunningChip::Resume()
{
    haltAt_ = -1;
    if (core_) core_->Resume();
}

std::int64_t RunningChip::ClockNow() const
{
    const double osc = trimmed_ ? TrimmedHz(nominalHz_, osccal_, factoryOsccal_) : nominalHz_;
    return std::llround(osc / static_cast<double>(1 << division_));
}

void RunningChip::Reclock()
{
    const std::uint64_t cycle = core_->Cycle();
    base_ = TimeAt(cycle);
    baseCycle_ = cycle;
    hz_ = ClockNow();
    core_->SetHz(static_cast<double>(hz_));
}

BoardNs RunningChip::TimeAt(std::uint64_t cycle) const
{
    return base_ + PeriodsToNs(static_cast<std::int64_t>(cycle - baseCycle_), hz_);
}

BoardNs RunningChip::FirstTimeAt(std::uint64_t cycle) const
{
    // floor((cycle - baseCycle_) * 1 s / hz_): CycleAt of it is cycle again.
    const auto n = static_cast<std::int64_t>(cycle - baseCycle_);
    return base_ + n / hz_ * kNsPerSecond + n % hz_ * kNsPerSecond / hz_;
}

std::uint64_t RunningChip::CycleAt(BoardNs at) const
{
    // The first cycle at or after at: ceil((at - base_) * hz_ / 1 s), in
    // whole seconds and the rest so that nothing overflows.
    if (at <= base_) return baseCycle_;
    const BoardNs d = at - base_;
    const std::int64_t cycles = d / kNsPerSecond * hz_ + (d % kNsPerSecond * hz_ + kNsPerSecond - 1) / kNsPerSecond;
    return baseCycle_ + static_cast<std::uint64_t>(cycles);
}

void RunningChip::ByteFromPc(BoardNs at, std::uint8_t value, long baud)
{
    if (!starting_ && !core_) return;
    // Start bit high, data inverted (a 1 is low), stop bit low.
    bool level = pb2Bytes_.empty() ? byteLevel_ : pb2Bytes_.back().second;
    for (int i = 0; i < 10; ++i) {
        const bool l = i == 0 ? true : i == 9 ? false : ((value >> (i - 1)) & 1) == 0;
        if (l == level) continue;
        pb2Bytes_.emplace_back(at + BitsNs(i, baud), l);
        level = l;
    }
}

void RunningChip::LinesChanged(BoardNs at)
{
    Advance(at);
    if (!core_) return;
    core_->SetInput(0, board_.Dtr());
    ApplyPb2();
    OnPort();
}

void RunningChip::ApplyPb2()
{
    const bool level = board_.Break() || byteLevel_;
    if (level == pb2_) return;
    pb2_ = level;
    core_->SetInput(2, level);
}

bool RunningChip::Pb1(BoardNs at)
{
    return Pb1At(at);
}

bool RunningChip::Pb1At(BoardNs at) const
{
    bool level = pb1Level_;
    for (const auto& e : pb1_) {
        if (e.first > at) break;
        level = e.second;
    }
    return level;
}

void RunningChip::OnPort()
{
    std::uint8_t levels = core_->PinLevels();
    // The analyzer's record takes every edge, PWM on PB0 too.
    PinRecord& record = board_.Record();
    const bool recorded = levels != record.LastPins();
    const std::uint8_t pins = levels;
    // PB0 driven by timer0: its 18.75 kHz edges are not traced one by
    // one; it counts as high while the duty is at least half.
    if (PwmOn()) levels = static_cast<std::uint8_t>((levels & ~1) | (core_->Ocr0a() >= 0x80 ? 1 : 0));
    if (!recorded && levels == levels_) return;
    const BoardNs at = TimeAt(core_->Cycle());   // once for both
    if (recorded) record.Pins(at, pins);
    if (levels == levels_) return;
    if ((levels ^ levels_) & 0x02) pb1_.emplace_back(at, (levels & 0x02) != 0);
    levels_ = levels;
    // Two hex digits, made by hand: a toggling pin comes here millions of
    // times a second, and snprintf was a sixth of the run.
    constexpr char kHex[] = "0123456789ABCDEF";
    const char t[3] = {kHex[levels >> 4], kHex[levels & 0x0F], '\0'};
    board_.GetTrace().Add(at, TraceKind::Portb, t);
}

void RunningChip::OnPage(int address, bool erase)
{
    const BoardNs at = TimeAt(core_->Cycle());
    ChipMemory& mem = board_.GetChip().Memory();
    const int pageBytes = mem.GetPart().flashPageBytes;
    std::memcpy(mem.flash.data() + address, core_->Flash() + address, static_cast<std::size_t>(pageBytes));
    char t[80];
    std::snprintf(t, sizeof t, "spm page %d (address %04X) %s", address / pageBytes, address,
                  erase ? "erased" : "written");
    Event(at, t);
    if (board_.GetChip().onChange) board_.GetChip().onChange();
}

void RunningChip::SyncEeprom()
{
    const std::uint8_t* ee = core_->Eeprom();
    ChipMemory& mem = board_.GetChip().Memory();
    // As many bytes as both have: another part put in the socket while the
    // core runs has an EEPROM of another size until the core starts anew.
    const std::size_t bytes = std::min(mem.eeprom.size(), static_cast<std::size_t>(core_->EepromBytes()));
    if (!ee || std::memcmp(ee, mem.eeprom.data(), bytes) == 0) return;
    const BoardNs at = TimeAt(core_->Cycle());
    for (std::size_t i = 0; i < bytes; ++i) {
        if (ee[i] == mem.eeprom[i]) continue;
        char t[48];
        std::snprintf(t, sizeof t, "eeprom %02zX := %02X", i, ee[i]);
        Event(at, t);
        mem.eeprom[i] = ee[i];
    }
    if (board_.GetChip().onChange) board_.GetChip().onChange();
}

bool RunningChip::RunTo(BoardNs at)
{
    if (!core_ || stopped_) return true;
    if (core_->Halted() != AvrCore::Halt::None) return false;
    bool alive = true;
    // Again after a clock change: the goal's cycle moved with it.
    while (alive && core_->Cycle() < CycleAt(at)) {
        alive = core_->RunUntil(CycleAt(at));
        if (core_->WatchdogReset()) {
            WatchdogRestart();
            return true;
        }
        if (core_->Halted() != AvrCore::Halt::None) {
            // Stands there: the board's time goes no further.
            haltAt_ = std::max(FirstTimeAt(core_->Cycle()), now_);
            return false;
        }
    }
    if (!alive) {
        stopped_ = true;
        char t[64];
        std::snprintf(t, sizeof t, "the core stopped at 0x%04X (an instruction it cannot execute)", core_->Pc());
        board_.GetTrace().Add(TimeAt(core_->Cycle()), TraceKind::Fault, t);
    }
    return true;
}

void RunningChip::Advance(BoardNs now)
{
    for (;;) {
        if (starting_) {
            if (now < startAt_) {
                now_ = now;
                // Bytes that end before the chip runs are not seen.
                while (!pb2Bytes_.empty() && pb2Bytes_.front().first <= now) {
                    byteLevel_ = pb2Bytes_.front().second;
                    pb2Bytes_.pop_front();
                }
                return;
            }
            while (!pb2Bytes_.empty() && pb2Bytes_.front().first <= startAt_) {
                byteLevel_ = pb2Bytes_.front().second;
                pb2Bytes_.pop_front();
            }
            Begin(startAt_);
        }
        if (!core_) return;
        if (now < now_) return;
        const BoardInputs& in = board_.Inputs();
        // The switches as applied (not the pins' levels: an output may differ
        // from its switch, and applying it again would be a pin change).
        const std::uint8_t applied = core_->Inputs();
        if (((applied >> 3) & 1) != in.pb3 || ((applied >> 4) & 1) != in.pb4) {
            core_->SetInput(3, in.pb3);
            core_->SetInput(4, in.pb4);
            OnPort();
        }
        // Run from one PB2 change to the next.
        bool on = true;   // false: the core stopped (a halt) before now
        while (core_ && on && !pb2Bytes_.empty() && pb2Bytes_.front().first <= now) {
            const auto [at, level] = pb2Bytes_.front();
            on = RunTo(at);
            if (!core_ || !on) break;
            pb2Bytes_.pop_front();
            byteLevel_ = level;
            ApplyPb2();
            OnPort();
        }
        if (core_ && on) on = RunTo(now);
        if (!on) {
            // Halted: the chip's time is up to there.
            if (haltAt_ >= 0) now = haltAt_;
            else now = std::max(now_, std::min(now, FirstTimeAt(core_->Cycle())));
            break;
        }
        // A watchdog reset: the chip starts again after its time-out.
        if (!core_ && starting_) continue;
        break;
    }
    now_ = now;
    SyncEeprom();
    Decode(now);
}

void RunningChip::WatchdogRestart()
{
    const BoardNs at = TimeAt(core_->Cycle());
    lastMcusr_ = static_cast<std::uint8_t>(core_->Mcusr() | AvrCore::kWdrf);
    SyncEeprom();
    const BoardNs timeout = StartupNs();
    char t[96];
    std::snprintf(t, sizeof t, "watchdog reset: the program starts again after %.0f ms", NsToMs(timeout));
    Event(at, t);
    core_.reset();
    lackingSeen_.clear();
    starting_ = true;
    startAt_ = at + timeout;
    restartCause_ = AvrCore::kWdrf;
}

void RunningChip::Decode(BoardNs upTo)
{
    // PB1 without a level shifter: idle low, start bit high, a 1 bit low.
    const long baud = board_.PcBaud();
    // Half bit n after the start bit's edge.
    const auto half = [&](int n) { return rxStart_ + PeriodsToNs(n, 2 * static_cast<std::int64_t>(baud)); };
    for (;;) {
        if (rxStart_ < 0) {
            // The next rising edge after rxFrom_.
            bool level = pb1Level_;
            BoardNs rise = -1;
            for (const auto& e : pb1_) {
                if (e.first >= rxFrom_ && !level && e.second) {
                    rise = e.first;
                    break;
                }
                level = e.second;
            }
            if (rise < 0) break;
            rxStart_ = rise;
        }
        if (half(20) > upTo) break;
        int value = 0;
        for (int i = 0; i < 8; ++i)
            if (!Pb1At(half(3 + 2 * i))) value |= 1 << i;
        const bool framed = !Pb1At(half(19)) && Pb1At(half(1));
        if (framed) {
            board_.QueueToPc(static_cast<std::uint8_t>(value), half(20));
        } else {
            char t[80];
            std::snprintf(t, sizeof t, "byte garbled: no %s bit at %ld baud", Pb1At(half(1)) ? "stop" : "start",
                          baud);
            board_.GetTrace().Add(half(20), TraceKind::Fault, t);
        }
        rxFrom_ = half(19);
        rxStart_ = -1;
        // Forget the changes no later look needs.
        while (pb1_.size() > 1 && pb1_[1].first < rxFrom_) {
            pb1Level_ = pb1_.front().second;
            pb1_.pop_front();
        }
    }
    if (rxStart_ < 0) {
        while (!pb1_.empty() && pb1_.front().first < rxFrom_) {
            pb1Level_ = pb1_.front().second;
            pb1_.pop_front();
        }
    }
}

BoardNs RunningChip::NextEvent()
{
    if (starting_) return startAt_;
    if (!core_ || stopped_) return -1;
    if (rxStart_ >= 0) return rxStart_ + CharNs(board_.PcBaud());
    // The program sends nothing before it does something again: asleep, not
    // before it wakes; in a delay loop, not before the loop's last turn;
    // either way not later than its next timer or the PC's next level on
    // PB2 (a pin change). No look is needed before then.
    const std::uint64_t quiet = std::min(core_->QuietUntil(), core_->NextTimerCycle());
    BoardNs next = quiet == ~std::uint64_t{0} ? -1 : TimeAt(quiet);
    if (!pb2Bytes_.empty() && (next < 0 || pb2Bytes_.front().first < next)) next = pb2Bytes_.front().first;
    // Asleep with neither: no look at all; a timer due now is taken in the
    // core's next cycle. Running: a look at least every kLook.
    if (core_->Sleeping()) return next < 0 ? -1 : std::max({next, now_ + 1, TimeAt(core_->Cycle() + 1)});
    return std::max(next, now_ + kLook);
}

ChipRun RunningChip::What() const
{
    if (starting_) return ChipRun::Starting;
    if (!core_) return ChipRun::Off;
    if (stopped_) return ChipRun::Stopped;
    return core_->Sleeping() ? ChipRun::Sleeping : ChipRun::Running;
}

void RunningChip::Event(BoardNs at, const std::string& text)
{
    board_.GetTrace().Add(at, TraceKind::Chip, text);
}
