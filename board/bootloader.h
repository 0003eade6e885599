// The serial bootloader at word 0x180 (bytes 0x300 up), as the chip runs
// it. At start:
//   break held (PB2 high) -> wait for its end, greet with 0x69, take frames
//   no break, reset slot (word 0x17E) programmed -> start the program there
//   no break, slot erased (its high byte 0xFF) -> wait for the calibration stream
// A frame: 0xC9, address high, address low, 32 bytes (16 words, low byte
// first). Each byte is echoed as it comes in; after the 32nd the page is
// erased and written by self-programming (4.5 ms) and read back, then one
// status byte: 'o' written, 'r' refused (address 0x300 up: the
// bootloader's own), 'e' not written (SELFPRGEN off).
// examples/bootloader/vtqt417.S is this bootloader in AVR code.
// 0xCB starts the program through the reset slot.
// Calibration: 0xFF, then 0x00 bytes; each 0x00 holds the line at space
// for nine bit times, which the bootloader times with its own clock. After
// twenty within 10 % of its rate it keeps OSCCAL in the EEPROM's last
// byte (the factory 4.8 MHz value, moved 1 step per 1 % of rate error).
#pragma once

#include "board/uart.h"

#include <array>
#include <cstdint>

class ProgramRunner;

class Bootloader {
public:
    explicit Bootloader(ProgramRunner& runner) : runner_(runner) {}

    void Begin(double ms);
    void Byte(const RxByte& rx);
    void Lines(double ms);

    static constexpr std::uint8_t kGreeting = 0x69;
    static constexpr std::uint8_t kPageCommand = 0xC9;
    static constexpr std::uint8_t kRunCommand = 0xCB;
    static constexpr std::uint8_t kWritten = 'o';
    static constexpr std::uint8_t kRefused = 'r';
    static constexpr std::uint8_t kNotWritten = 'e';
    static constexpr int kFirstOwnPage = 24;
    static constexpr double kPageWriteMs = 4.5;   // erase and write
    static constexpr int kCalibrationBytes = 20;
    static constexpr int kOsccalAddress = 63;     // EEPROM

private:
    enum class State { WaitBreak, Command, AddressHigh, AddressLow, Data, Calibration };
    void FrameByte(double ms, std::uint8_t value);
    void WritePage(double ms);
    void Calibrate(const RxByte& rx);

    ProgramRunner& runner_;
    State state_ = State::Command;
    int address_ = 0;
    int count_ = 0;
    std::array<std::uint8_t, 32> page_{};
    int zeros_ = 0;
    double measured_ = 0;    // sum of the zeros' space times
};
