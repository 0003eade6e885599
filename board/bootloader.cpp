#include "board/bootloader.h"

#include "board/program_runner.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Hex2(int v)
{
    char t[8];
    std::snprintf(t, sizeof t, "%02X", v & 0xFF);
    return t;
}

}  // namespace

void Bootloader::Begin(double ms)
{
    VirtualBoard& board = runner_.Board();
    const auto& flash = board.GetChip().Memory().flash;
    count_ = 0;
    zeros_ = 0;
    measured_ = 0;
    if (board.Break()) {
        state_ = State::WaitBreak;
        runner_.Event(ms, "run bootloader: break held, waiting for its end");
    } else if (flash[kResetSlot + 1] == 0xFF) {
        state_ = State::Calibration;
        runner_.Event(ms, "run bootloader: no program, waiting for calibration");
    } else {
        state_ = State::Command;
        runner_.Event(ms, "run bootloader: no break, starting the program");
        runner_.JumpToResetSlot(ms + ProgramRunner::kProcessMs);
    }
}

void Bootloader::Lines(double ms)
{
    if (state_ != State::WaitBreak || runner_.Board().Break()) return;
    state_ = State::Command;
    runner_.Event(ms, "boot greeting 69");
    runner_.Send(ms + VirtualBoard::kFilterMs + ProgramRunner::kProcessMs, kGreeting);
}

void Bootloader::Byte(const RxByte& rx)
{
    if (state_ == State::WaitBreak) return;
    if (state_ == State::Calibration) {
        Calibrate(rx);
        return;
    }
    if (runner_.Understood(rx)) FrameByte(rx.end, rx.value);
}

void Bootloader::FrameByte(double ms, std::uint8_t value)
{
    const double answer = ms + ProgramRunner::kProcessMs;
    switch (state_) {
    case State::Command:
        if (value == kPageCommand) {
            state_ = State::AddressHigh;
        } else if (value == kRunCommand) {
            runner_.Event(ms, "boot run: jump to 0x17E");
            runner_.JumpToResetSlot(answer);
        } else {
            runner_.Event(ms, "boot ignores " + Hex2(value));
        }
        break;
    case State::AddressHigh:
        address_ = value << 8;
        state_ = State::AddressLow;
        break;
    case State::AddressLow:
        address_ |= value;
        count_ = 0;
        state_ = State::Data;
        break;
    case State::Data:
        page_[count_++] = value;
        runner_.Send(answer, value);
        if (count_ == kFlashPageSize) {
            state_ = State::Command;
            WritePage(runner_.TxFreeAt());
        }
        break;
    default:
        break;
    }
}

void Bootloader::WritePage(double ms)
{
    Chip& chip = runner_.Board().GetChip();
    const int page = address_ / kFlashPageSize;
    char where[48];
    std::snprintf(where, sizeof where, "boot page %d (address %04X)", page, address_);
    if (page >= kFirstOwnPage) {   // also beyond the flash: the address is not wrapped
        runner_.Fault(ms, std::string(where) + " refused: the bootloader's own flash");
        runner_.Send(ms + ProgramRunner::kProcessMs, kRefused);
        return;
    }
    if (chip.Memory().fuseHigh & 0x10) {
        runner_.Fault(ms, std::string(where) + " not written: SELFPRGEN unprogrammed (high fuse " +
                              Hex2(chip.Memory().fuseHigh) + "), self-programming does nothing");
        runner_.Send(ms + ProgramRunner::kProcessMs, kNotWritten);
        return;
    }
    runner_.BusyUntil(ms + kPageWriteMs, "self-programming");
    const auto data = page_;
    const std::string text = std::string(where) + " written";
    runner_.At(ms + kPageWriteMs, [this, page, data, text](double done) {
        Chip& c = runner_.Board().GetChip();
        for (int i = 0; i < kFlashPageSize; ++i) c.Memory().flash[page * kFlashPageSize + i] = data[i];
        if (c.onChange) c.onChange();
        runner_.Event(done, text);
        runner_.Send(done + ProgramRunner::kProcessMs, kWritten);
    });
}

void Bootloader::Calibrate(const RxByte& rx)
{
    if (rx.value == 0xFF) {
        zeros_ = 0;
        measured_ = 0;
        runner_.Event(rx.end, "calibration start");
        return;
    }
    if (rx.value != 0x00) {
        runner_.Event(rx.end, "boot ignores " + Hex2(rx.value) + " (waiting for calibration)");
        return;
    }
    const double space = 9 * BitMs(rx.baud);
    const double expected = 9 * BitMs(runner_.ChipBaud());
    char text[160];
    if (std::fabs(space / expected - 1) > 0.1) {
        std::snprintf(text, sizeof text, "calibration: space of %.3f ms, expected %.3f ms: not taken", space,
                      expected);
        runner_.Fault(rx.end, text);
        return;
    }
    measured_ += space;
    if (++zeros_ < kCalibrationBytes) return;
    ChipMemory& mem = runner_.Board().GetChip().Memory();
    const double mean = measured_ / kCalibrationBytes;
    // A longer space than expected means a fast clock: fewer OSCCAL steps.
    const long osccal = std::lround(mem.calibration[1] - (mean / expected - 1) * 100);
    mem.eeprom[kOsccalAddress] = static_cast<std::uint8_t>(osccal < 0 ? 0 : osccal > 127 ? 127 : osccal);
    if (runner_.Board().GetChip().onChange) runner_.Board().GetChip().onChange();
    std::snprintf(text, sizeof text, "calibration: %d spaces of %.3f ms, OSCCAL %02X kept in EEPROM %02X",
                  kCalibrationBytes, mean, mem.eeprom[kOsccalAddress], kOsccalAddress);
    runner_.Event(rx.end, text);
    zeros_ = 0;
    measured_ = 0;
}
