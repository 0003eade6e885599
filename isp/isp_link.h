// The ISP link: the chip's serial programming interface bit-banged on the
// port's lines. DTR is MOSI (PB0), TXD through the break is SCK (PB2),
// CTS is MISO (PB1); RTS powers the board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "serial/adapter_kind.h"

extern int IspReceived;  // the byte shifted in by the last IspTransfer

// The fuse pair a fuse write sends (only the low byte of each): korvaisp
// sets it from its clock preset, korvatest to its fixed pair, before each
// write.
extern int HighFuse;
extern int LowFuse;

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
constexpr int kWriteFuseExtended = 0xA4;  // after 0xAC (the parts with three fuse bytes)
constexpr int kProgEnableEcho = 0x53;
}  // namespace isp

// The pace of the clock: every level the link sets lasts at least the pace
// (counted from the start of the line change that set it, so a change that
// itself took a USB round trip needs no further wait; through an adapter
// from its end less the port's shortest change when it took longer; on the
// PC's own UART from its end when the call was held up more than 0.02 ms),
// CTS is read just before the clock falls, and no sooner than the adapter
// needs for a fresh value after the falling edge that the chip answers
// (adapter_kind.h: a kind not known as the oldest). The chip needs its
// clock's high and low times to last more than two of its own cycles; at
// the slowest clock the presets set ("128 kHz / 8": 16 kHz, two cycles
// 0.125 ms) the normal pace of 0.11 ms is too short.
//
// On the PC's own UART every bit costs three line changes, one CTS read and
// three waits. Through a USB adapter (the serial line unit names its kind)
// every line change and fresh CTS read is a round trip of about 1 ms, so
// the link sends only changes that change a line, reads CTS only for the
// bytes whose answer is used, and leaves DTR up at the end of an
// instruction instead of each byte.
constexpr double kIspStepMs = 0.11;
constexpr double kIspSlowStepMs = 0.3;
// The paces the search tries, in order, when Programming Enable gets no
// echo: on the PC's own UART only the first two can help.
constexpr double kIspPaces[] = {kIspStepMs, kIspSlowStepMs, 1.0, 3.0};
void IspSetPace(double ms);
double IspPace();
void IspSetSlowClock(bool slow);   // the slow pace (0.3 ms) or the normal one
bool IspSlowClock();               // a pace above the normal one is in force
// The attempt of the pace search that answered (1 = the normal pace), and
// the pace in German words ("0,3 ms").
int IspPaceAttempt();
std::string IspPaceWords();
// The user's words after a run at a pace above the first: which attempt
// and pace answered and why that can be; whatRan ends it ("Die Aktion").
std::string IspSlowPaceMessage(const std::string& whatRan);
// How long after a falling clock edge CTS is read, at the pace in force,
// for an adapter of that kind.
double IspFreshMs(AdapterKind kind);

// One byte, most significant bit first; IspReceived holds what came back
// (0 through an adapter when answer is false: CTS is not read then).
void IspTransfer(int value, bool answer = true);

// What the chip shifted out while an instruction's second and third bytes
// were clocked in: a chip that takes the instruction returns its first and
// second byte there.
struct IspEcho {
    int second = 0;
    int third = 0;
    bool Of(int b1, int b2) const { return second == b1 && third == b2; }
};
// Which bytes' answers an instruction needs: through an adapter CTS is
// read only while those are clocked (on the PC's own UART always).
enum IspAnswers : unsigned {
    kAnswerNone = 0,
    kAnswerEcho = 6,   // the second and third byte: the echo
    kAnswerData = 8,   // the fourth
    kAnswerAll = 14,
};
// One instruction: its four bytes, each one transfer, in order. Returns
// the byte received during the fourth (IspReceived holds it too); echo,
// when given, receives what came back during the second and third.
int IspInstruction(int b1, int b2, int b3, int b4, IspEcho* echo = nullptr, unsigned answers = kAnswerAll);
inline int IspInstruction(const int (&bytes)[4], IspEcho* echo = nullptr, unsigned answers = kAnswerAll)
{
    return IspInstruction(bytes[0], bytes[1], bytes[2], bytes[3], echo, answers);
}

// Programming Enable's first three bytes after the caller's powerUp steps;
// true when the chip echoed 0x53 and the port did not fail. Each sequence
// starts at the normal pace; without the echo it switches the supply off
// (every line low) for 100 ms, runs powerUp again and tries the next pace
// of kIspPaces (on the PC's own UART only the slow one), which then stays
// for the rest of the sequence (IspSlowClock and IspPace tell the caller,
// so that it can say which pace answered).
bool IspEnableEcho(const std::function<void()>& powerUp);
// Programming Enable's fourth byte, sent once the caller has judged the echo.
void IspEnableFinish();
// Supply off with every line low: the ISP clock, DTR (it feeds the supply
// too) and RTS, in that order.
void IspPowerOff();
// Chip Erase, Delay(10): once the signature named a known part.
void IspChipErase();
// Writes pages 0 .. highest div the page size of IspPart() from image (size
// bytes); bytes past the image's end are sent as 0xFF. True when the chip
// echoed every instruction (a chip that stops answering mid-way takes
// nothing more).
bool IspWriteFlash(const std::uint8_t* image, std::size_t size, std::uint16_t highest,
                   ProgressSink& progress, bool purge);
// After IspWriteFlash: the pages from page 0 on whose every instruction read
// came back with its echo (all of them when it returned true).
int IspPagesConfirmed();
// IspWriteFlash with FlashImage up to HighestAddress, but only the pages of
// IspPart()'s flash: the chip ignores page address bits above them, so the
// ATtiny13's page 32 would land on page 0.
bool IspWriteImage(ProgressSink& progress, bool purge);
// The number of pages IspWriteImage writes.
int IspImagePages();
// True when the chip echoed 0xA8 during Write Fuse High bits and echoed
// the Write Fuse Low bits instruction too.
bool IspWriteFuses(int high, int low, bool pause);
// Write Extended Fuse bits (0xAC 0xA4 0x00 value), then Delay(10); true when
// the chip echoed its first two bytes.
bool IspWriteExtendedFuse(int value);
