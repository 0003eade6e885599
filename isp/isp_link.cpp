#include "isp/isp_link.h"

#include "serial/serial_line.h"

int IspReceived = 0;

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
        // powered up again: every line low, DTR included (it feeds the
        // supply too).
        IspSetSlowClock(true);
        SetTxd(0);
        SetDtr(0);
        SetRts(0);
        Delay(100);
    }
}

namespace {

// True when the chip echoed the first two bytes (each while the next one
// was clocked), as a chip that takes the instruction does.
bool Send(int a, int b, int c, int d)
{
    IspTransfer(a);
    IspTransfer(b);
    const bool first = IspReceived == a;
    IspTransfer(c);
    const bool echoed = first && IspReceived == b;
    IspTransfer(d);
    return echoed;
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

bool IspWriteFuses(int high, int low, bool pause)
{
    IspTransfer(0xAC);
    IspTransfer(isp::kWriteFuseHigh);
    IspTransfer(high & 0xFF);
    const bool echoed = IspReceived == isp::kWriteFuseHigh;
    IspTransfer(high & 0xFF);
    Delay(10);
    if (pause) Sleep(10);
    const bool lowEchoed = Send(0xAC, isp::kWriteFuseLow, low & 0xFF, low & 0xFF);
    Delay(10);
    return echoed && lowEchoed;
}
