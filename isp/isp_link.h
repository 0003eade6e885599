// The ISP link: the chip's serial programming interface bit-banged on the
// port's lines. DTR is MOSI (PB0), TXD through the break is SCK (PB2),
// CTS is MISO (PB1); RTS powers the board.
#pragma once

#include <cstddef>
#include <cstdint>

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

void IspTransfer(int value);
// Writes pages 0 .. highest div 32 from image (size bytes); bytes past the
// image's end are sent as 0xFF.
void IspWriteFlash(const std::uint8_t* image, std::size_t size, std::uint16_t highest,
                   ProgressSink& progress, bool purge);
// True when the chip echoed 0xA8 during Write Fuse High bits.
bool IspWriteFuses(int high, int low, bool pause);
