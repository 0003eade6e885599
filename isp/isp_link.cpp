#include "isp/isp_link.h"

#include "isp/flash_image.h"
#include "serial/serial_line.h"

#include <algorithm>

int IspReceived = 0;
int HighFuse = 0;
int LowFuse = 0;

namespace {
double stepMs = kIspStepMs;
}

void IspSetSlowClock(bool slow) { stepMs = slow ? kIspSlowStepMs : kIspStepMs; }
bool IspSlowClock() { return stepMs != kIspStepMs; }

void IspTransfer(int value)
{
    const double step = stepMs;
    IspReceived = 0;
    for (int bit = 7; bit >= 0; --bit) {
        SetDtr((value >> bit) & 1);
        Delay(step);
        IspReceived *= 2;
        SetTxd(1);  // clock rises: the chip takes the bit from DTR
        Delay(step);
        if (GetCts() == 1) IspReceived += 1;
        SetTxd(0);  // clock falls: the chip puts its next bit on CTS
        Delay(step);
    }
    Delay(step);
    SetDtr(1);
}

int IspInstruction(int b1, int b2, int b3, int b4, IspEcho* echo)
{
    IspTransfer(b1);
    IspTransfer(b2);
    const int second = IspReceived;
    IspTransfer(b3);
    if (echo) *echo = {second, IspReceived};
    IspTransfer(b4);
    return IspReceived;
}

void IspPowerOff()
{
    SetTxd(0);
    SetDtr(0);
    SetRts(0);
}

bool IspEnableEcho(const std::function<void()>& powerUp)
{
    IspSetSlowClock(false);
    for (int attempt = 0;; ++attempt) {
        powerUp();
        IspTransfer(isp::kProgEnable[0]);
        IspTransfer(isp::kProgEnable[1]);
        IspTransfer(isp::kProgEnable[2]);
        if (IspReceived == isp::kProgEnableEcho && !ComFault()) return true;
        if (attempt == 1 || ComFault()) return false;
        // A chip that missed clock levels is out of step until it is
        // powered up again.
        IspSetSlowClock(true);
        IspPowerOff();
        Delay(100);
    }
}

void IspEnableFinish() { IspTransfer(isp::kProgEnable[3]); }

void IspEraseChip()
{
    IspEnableFinish();
    Delay(10);
    IspInstruction(isp::kChipErase);
    Delay(10);
}

namespace {

// True when the chip echoed the first two bytes, as a chip that takes the
// instruction does.
bool Send(int b1, int b2, int b3, int b4)
{
    IspEcho echo;
    IspInstruction(b1, b2, b3, b4, &echo);
    return echo.Of(b1, b2);
}

}  // namespace

bool IspWriteFlash(const std::uint8_t* image, std::size_t size, std::uint16_t highest,
                   ProgressSink& progress, bool purge)
{
    bool echoed = true;
    const int pages = highest / 32 + 1;
    // Bytes past the image's end are sent erased.
    auto at = [&](std::size_t address) -> int { return address < size ? image[address] : 0xFF; };
    progress.SetMax(pages);
    for (int p = 0; p < pages; ++p) {
        for (int w = 0; w < 16; ++w) {
            const std::size_t base = 32 * static_cast<std::size_t>(p) + 2 * w;
            echoed = Send(isp::kLoadLow, 0x00, w, at(base)) && echoed;
            echoed = Send(isp::kLoadHigh, 0x00, w, at(base + 1)) && echoed;
        }
        echoed = Send(isp::kWritePage, (p / 16) & 0xFF, ((p % 16) * 16) & 0xFF, 0x00) && echoed;
        Delay(10);
        Sleep(10);
        progress.SetPosition(p + 1);
        if (purge) ClearBuffer();
    }
    return echoed;
}

namespace {

// The highest address of the image that lies in the chip's flash.
std::uint16_t ImageHighestInChip()
{
    return static_cast<std::uint16_t>(std::min<int>(HighestAddress, kChipFlashBytes - 1));
}

}  // namespace

bool IspWriteImage(ProgressSink& progress, bool purge)
{
    return IspWriteFlash(FlashImage, kFlashImageSize, ImageHighestInChip(), progress, purge);
}

int IspImagePages() { return ImageHighestInChip() / 32 + 1; }

bool IspWriteFuses(int high, int low, bool pause)
{
    IspEcho highEcho;
    IspInstruction(0xAC, isp::kWriteFuseHigh, high & 0xFF, high & 0xFF, &highEcho);
    const bool echoed = highEcho.third == isp::kWriteFuseHigh;
    Delay(10);
    if (pause) Sleep(10);
    const bool lowEchoed = Send(0xAC, isp::kWriteFuseLow, low & 0xFF, low & 0xFF);
    Delay(10);
    return echoed && lowEchoed;
}
