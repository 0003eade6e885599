#include "isp/isp_link.h"

#include "isp/flash_image.h"
#include "isp/isp_part.h"
#include "serial/serial_line.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <limits>

int IspReceived = 0;
int HighFuse = 0;
int LowFuse = 0;

namespace {

double paceMs = kIspStepMs;

// Times on the unit's clock, in its ticks: when the last line change the
// link made started, and when its last falling clock edge was done.
std::int64_t lastChange = 0;
std::int64_t fallDone = 0;

std::int64_t Now() { return CurrentClock().Ticks(); }

// A wait in whole ticks, counted as Delay counts it.
std::int64_t Ticks(double ms)
{
    const double tickMs = 1000.0 / static_cast<double>(CurrentClock().Frequency());
    const double need = std::ceil(ms / tickMs - 1e-6);
    return need > 0 ? static_cast<std::int64_t>(need) : 0;
}

// Spins until the clock reaches t (as Delay does); at once when it has.
void WaitUntil(std::int64_t t)
{
    Clock& c = CurrentClock();
    const double tickMs = 1000.0 / static_cast<double>(c.Frequency());
    for (std::int64_t now = c.Ticks(); now < t; now = c.Ticks()) c.Spin(static_cast<double>(t - now) * tickMs);
}

// Through an adapter a level is counted from the start of the change that
// set it: the change takes its round trip, and so does the next one. A
// change that took longer than the shortest on this port was held up (the
// process waiting for a processor, a late transfer) and may have reached
// the board only at its end, while the next may take only the shortest
// time: it counts from its end less that time, so that whatever the round
// trip, no level is shorter than the pace (with a steady round trip: from
// the start). On the PC's own UART from the start while the call took no
// more than a few microseconds; a call held up longer counts from its end,
// so that it never shortens a level by more than that.
bool fromStart = false;
constexpr double kPromptChangeMs = 0.02;
constexpr std::int64_t kNoChangeYet = std::numeric_limits<std::int64_t>::max();
std::int64_t shortestChange = kNoChangeYet;   // through an adapter, on this port
long changesOnPort = -1;                      // ComOpens() when it was taken

void Change(void (*set)(int), int on)
{
    const std::int64_t start = Now();
    set(on);
    const std::int64_t end = Now();
    if (fromStart) {
        shortestChange = std::min(shortestChange, end - start);
        lastChange = std::max(start, end - shortestChange);
    } else {
        lastChange = end - start <= Ticks(kPromptChangeMs) ? start : end;
    }
}

// One byte. answer: CTS is read (always on the PC's own UART); close: DTR
// is left on afterwards (on the PC's own UART after every byte).
void Transfer(int value, bool answer, bool close)
{
    const AdapterKind kind = ComAdapter();
    const bool lean = TraitsOf(kind).usb;
    fromStart = lean;
    const std::int64_t pace = Ticks(paceMs);
    const std::int64_t fresh = Ticks(IspFreshMs(kind));
    if (const std::int64_t now = Now(); lastChange > now || fallDone > now) {
        // Another clock since (tests, a new scope): nothing to wait for.
        lastChange = fallDone = std::numeric_limits<std::int64_t>::min() / 4;
        shortestChange = kNoChangeYet;
    }
    if (ComOpens() != changesOnPort) {
        changesOnPort = ComOpens();
        shortestChange = kNoChangeYet;
    }
    IspReceived = 0;
    for (int bit = 7; bit >= 0; --bit) {
        const int level = (value >> bit) & 1;
        if (!lean || ComDtr() != (level == 1)) {
            // The first bit follows the byte before at once.
            if (bit != 7) WaitUntil(lastChange + pace);
            const std::int64_t fell = lastChange;
            const bool moves = ComDtr() != (level == 1);
            Change(SetDtr, level);
            // A write that leaves DTR where it was moves nothing on the line
            // (the PC's own UART writes it at every bit): the clock's low
            // time counts from its fall, so a wait that ended late is not
            // added to the next one. On the virtual clock nothing changes.
            if (!moves && bit != 7) lastChange = std::min(lastChange, fell + pace);
        }
        IspReceived *= 2;
        WaitUntil(lastChange + pace);
        Change(SetTxd, 1);  // clock rises: the chip takes the bit from DTR
        WaitUntil(lastChange + pace);
        if (!lean || answer) {
            // The chip put this bit on CTS at the last falling edge.
            WaitUntil(fallDone + fresh);
            if (GetCts() == 1) IspReceived += 1;
        }
        Change(SetTxd, 0);  // clock falls: the chip puts its next bit on CTS
        fallDone = Now();
    }
    if (!lean || (close && !ComDtr())) {
        WaitUntil(lastChange + pace);
        WaitUntil(lastChange + 2 * pace);
        Change(SetDtr, 1);
    }
}

}  // namespace

void IspSetPace(double ms) { paceMs = ms; }
double IspPace() { return paceMs; }
void IspSetSlowClock(bool slow) { paceMs = slow ? kIspSlowStepMs : kIspStepMs; }
bool IspSlowClock() { return paceMs != kIspStepMs; }

int IspPaceAttempt()
{
    for (std::size_t i = 0; i < std::size(kIspPaces); ++i)
        if (kIspPaces[i] == paceMs) return static_cast<int>(i) + 1;
    return 0;
}

std::string IspPaceWords()
{
    char text[32];
    std::snprintf(text, sizeof text, "%g ms", paceMs);
    std::string words = text;
    for (char& c : words)
        if (c == '.') c = ',';
    return words;
}

std::string IspSlowPaceMessage(const std::string& whatRan)
{
    static const char* const kAttempts[] = {"ersten", "zweiten", "dritten", "vierten"};
    const int attempt = IspPaceAttempt();
    const std::string nth = attempt >= 1 && attempt <= 4 ? kAttempts[attempt - 1] : "wiederholten";
    return "Der Chip antwortete erst beim " + nth + " Versuch, mit langsamem ISP-Takt (" + IspPaceWords() +
           " je Schritt): er l\u00e4uft mit sehr langsamem Takt (z. B. \"128 kHz / 8\"), oder der USB-Adapter "
           "liefert CTS sp\u00e4ter als erwartet. " + whatRan + " lief mit diesem Takt.";
}

double IspFreshMs(AdapterKind kind)
{
    const AdapterTraits& t = TraitsOf(kind);
    // On the PC's own UART the read comes three waits after the falling
    // edge anyway.
    if (!t.usb) return 0;
    // From a report: one prepared after the edge and the chip's answer (as
    // at the normal pace) must have come: two report intervals and a step.
    if (t.staleCts) return std::max(t.CtsAgeMs() + kIspStepMs, paceMs);
    return paceMs;
}

void IspTransfer(int value, bool answer) { Transfer(value, answer, true); }

int IspInstruction(int b1, int b2, int b3, int b4, IspEcho* echo, unsigned answers)
{
    Transfer(b1, false, false);
    Transfer(b2, (answers & 2) != 0, false);
    const int second = IspReceived;
    Transfer(b3, (answers & 4) != 0, false);
    if (echo) *echo = {second, IspReceived};
    Transfer(b4, (answers & 8) != 0, true);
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
    // No port open (none chosen, or another program holds it): nothing can
    // answer, so no power cycles and paces are tried; the caller says why.
    if (!ComOpen()) return false;
    // On the PC's own UART only a slow chip can need more than the first
    // two paces; through an adapter an unknown or slow one may.
    const int paces = std::min<int>(TraitsOf(ComAdapter()).paces, std::size(kIspPaces));
    for (int attempt = 0;; ++attempt) {
        IspSetPace(kIspPaces[attempt]);
        powerUp();
        IspTransfer(isp::kProgEnable[0], false);
        IspTransfer(isp::kProgEnable[1], false);
        IspTransfer(isp::kProgEnable[2]);
        if (IspReceived == isp::kProgEnableEcho && !ComFault()) return true;
        if (attempt + 1 == paces || ComFault()) return false;
        // A chip that missed clock levels, or a link that read CTS too
        // soon, is out of step until the chip is powered up again.
        IspPowerOff();
        Delay(100);
    }
}

void IspEnableFinish() { IspTransfer(isp::kProgEnable[3], false); }

void IspChipErase()
{
    IspInstruction(isp::kChipErase, nullptr, kAnswerNone);
    Delay(10);
}

namespace {

// True when the chip echoed the first two bytes, as a chip that takes the
// instruction does; without check the answer is not read through an
// adapter (and not judged).
bool Send(int b1, int b2, int b3, int b4, bool check = true)
{
    IspEcho echo;
    const bool read = check || !TraitsOf(ComAdapter()).usb;
    IspInstruction(b1, b2, b3, b4, &echo, read ? kAnswerEcho : kAnswerNone);
    return !read || echo.Of(b1, b2);
}

}  // namespace

namespace {
int pagesConfirmed = 0;
}  // namespace

int IspPagesConfirmed() { return pagesConfirmed; }

bool IspWriteFlash(const std::uint8_t* image, std::size_t size, std::uint16_t highest,
                   ProgressSink& progress, bool purge)
{
    bool echoed = true;
    pagesConfirmed = 0;
    const int pageBytes = IspPart().flashPageBytes;
    const int pageWords = IspPart().PageWords();
    const int pages = highest / pageBytes + 1;
    // Bytes past the image's end are sent erased.
    auto at = [&](std::size_t address) -> int { return address < size ? image[address] : 0xFF; };
    progress.SetMax(pages);
    for (int p = 0; p < pages; ++p) {
        // A port that failed (the adapter pulled) takes no further page:
        // the caller tells it now, not after the pages still to come.
        if (ComFault()) return false;
        for (int w = 0; w < pageWords; ++w) {
            const std::size_t base = static_cast<std::size_t>(pageBytes) * p + 2 * w;
            // The loads need no answer: through an adapter CTS is not read.
            echoed = Send(isp::kLoadLow, 0x00, w, at(base), false) && echoed;
            echoed = Send(isp::kLoadHigh, 0x00, w, at(base + 1), false) && echoed;
        }
        // The page's word address, high byte first.
        const int word = p * pageWords;
        echoed = Send(isp::kWritePage, (word >> 8) & 0xFF, word & 0xFF, 0x00) && echoed;
        if (echoed) pagesConfirmed = p + 1;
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
    return static_cast<std::uint16_t>(std::min<int>(HighestAddress, IspPart().flashBytes - 1));
}

}  // namespace

bool IspWriteImage(ProgressSink& progress, bool purge)
{
    return IspWriteFlash(FlashImage, kFlashImageSize, ImageHighestInChip(), progress, purge);
}

int IspImagePages() { return ImageHighestInChip() / IspPart().flashPageBytes + 1; }

bool IspWriteFuses(int high, int low, bool pause)
{
    IspEcho highEcho;
    IspInstruction(0xAC, isp::kWriteFuseHigh, high & 0xFF, high & 0xFF, &highEcho, kAnswerEcho);
    const bool echoed = highEcho.third == isp::kWriteFuseHigh;
    Delay(10);
    if (pause) Sleep(10);
    const bool lowEchoed = Send(0xAC, isp::kWriteFuseLow, low & 0xFF, low & 0xFF);
    Delay(10);
    return echoed && lowEchoed;
}

bool IspWriteExtendedFuse(int value)
{
    const bool echoed = Send(0xAC, isp::kWriteFuseExtended, 0x00, value & 0xFF);
    Delay(10);
    return echoed;
}
