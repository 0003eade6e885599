// What the chip runs with RES open, decided from its flash and fuses at
// each start (power-up or RES released, after the start-up time its SUT
// fuse bits give), as a reset would:
//   word 0 = 0xC17F and bytes 0x300 up programmed -> the bootloader
//   word 0 = 0xC17F, bootloader area erased       -> nothing (runs off into erased flash)
//   flash fully erased                            -> nothing
//   any other program                             -> the kit's interface firmware
// The bootloader starts the program through the reset slot at word 0x17E.
// The chip's soft UART runs at 38400 baud at 4.8 MHz (low fuse 0x79) and
// at a rate in proportion on another clock: bytes at any other rate are
// garbled. It cannot take a byte while it sends or self-programs.
#pragma once

#include "board/bootloader.h"
#include "board/firmware.h"
#include "board/uart.h"
#include "board/virtual_board.h"

#include <deque>
#include <functional>
#include <map>
#include <string>

enum class Running { Nothing, Starting, Bootloader, Firmware };

class ProgramRunner : public ProgramSide {
public:
    explicit ProgramRunner(VirtualBoard& board);

    void Start(double ms) override;
    void Stop(double ms) override;
    void ByteFromPc(double ms, std::uint8_t value, long baud) override;
    void LinesChanged(double ms) override;
    bool Pb1(double ms) override { return tx_.Pb1(ms); }
    bool Pb1Level(double ms) const { return tx_.Pb1(ms); }
    void Advance(double ms) override;
    double NextEventMs() override;

    Running What() const { return what_; }
    const Firmware& GetFirmware() const { return firmware_; }
    long ChipBaud() const { return tx_.Baud(); }

    // For the programs.
    VirtualBoard& Board() { return board_; }
    double Send(double ms, std::uint8_t value) { return tx_.Send(ms, value); }
    double TxFreeAt() const { return tx_.FreeAt(); }
    // The CPU cannot take bytes before ms (self-programming, sampling).
    void BusyUntil(double ms, const char* why);
    void At(double ms, std::function<void(double)> action);
    void Launch(Running what, double ms);     // Bootloader or Firmware
    void JumpToResetSlot(double ms);          // the bootloader's run command
    // Whether a byte came at the chip's rate; traces the garbled one.
    bool Understood(const RxByte& rx);
    void Event(double ms, const std::string& text);
    void Fault(double ms, const std::string& text);

    static constexpr double kProcessMs = 0.005;  // a few us of code per byte

private:
    void Begin(double ms);
    void Take(const RxByte& rx);

    VirtualBoard& board_;
    ChipTransmitter tx_;
    Bootloader boot_;
    Firmware firmware_;
    Running what_ = Running::Nothing;
    double startAt_ = -1;
    double busyUntil_ = -1;
    const char* busyWhy_ = "";
    std::deque<RxByte> rx_;                    // bytes on their way in
    std::multimap<double, std::function<void(double)>> timers_;
};

// The chip's system clock from the low fuse (CKSEL, CKDIV8), 0 for an
// external clock (the board has none); start-up time from SUT.
double ChipClockHz(std::uint8_t fuseLow);
double StartupMs(std::uint8_t fuseLow);
// The bootloader's word 0 and whether the flash holds one, or any program.
constexpr std::uint16_t kBootJump = 0xC17F;
constexpr int kBootStart = 0x300;
constexpr int kResetSlot = 0x2FC;   // byte address of word 0x17E
