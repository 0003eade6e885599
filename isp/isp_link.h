// The ISP link: the chip's serial programming interface bit-banged on the
// port's lines. DTR is MOSI (PB0), TXD through the break is SCK (PB2),
// CTS is MISO (PB1); RTS powers the board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

extern int IspReceived;  // the byte shifted in by the last IspTransfer

// The caller's progress bar.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void SetMax(int max) = 0;
    virtual void SetPosition(int position) = 0;
};

// Instruction bytes the tools send.
namespace isp {
constexpr int kProgEnable[4] = {0xAC, 0x53, 0x00, 0x00};
constexpr int kChipErase[4] = {0xAC, 0x80, 0x00, 0x00};
constexpr int kLoadLow = 0x40;
constexpr int kLoadHigh = 0x48;
constexpr int kWritePage = 0x4C;
constexpr int kWriteFuseHigh = 0xA8;  // after 0xAC
constexpr int kWriteFuseLow = 0xA0;   // after 0xAC
constexpr int kProgEnableEcho = 0x53;
}  // namespace isp

// The pace of the clock: each of IspTransfer's waits lasts kIspStepMs, at
// the slow pace kIspSlowStepMs. The chip needs its clock's high and low
// times to last more than two of its own cycles; at the slowest clock the
// presets set ("128 kHz / 8": 16 kHz, two cycles 0.125 ms) the normal high
// time of about 0.11 ms is too short. The slow pace leaves more than twice
// that, for an oscillator running slow.
constexpr double kIspStepMs = 0.11;
constexpr double kIspSlowStepMs = 0.3;
void IspSetSlowClock(bool slow);
bool IspSlowClock();

void IspTransfer(int value);

// Programming Enable's first three bytes after the caller's powerUp steps;
// true when the chip echoed 0x53 and the port did not fail. Each sequence
// starts at the normal pace; without the echo it switches the supply off
// (every line low) for 100 ms, runs powerUp again and retries once at the
// slow pace, which then stays for the rest of the sequence (IspSlowClock
// tells the caller, so that it can say so).
bool IspEnableEcho(const std::function<void()>& powerUp);
// Writes pages 0 .. highest div 32 from image (size bytes); bytes past the
// image's end are sent as 0xFF. True when the chip echoed every instruction
// (a chip that stops answering mid-way takes nothing more).
bool IspWriteFlash(const std::uint8_t* image, std::size_t size, std::uint16_t highest,
                   ProgressSink& progress, bool purge);
// True when the chip echoed 0xA8 during Write Fuse High bits and echoed
// the Write Fuse Low bits instruction too.
bool IspWriteFuses(int high, int low, bool pause);
