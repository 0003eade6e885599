// The core counts the turns of a delay loop at once (AvrCore's look
// table): it must come to the same cycles, counters and port changes as
// simavr executing every instruction, with and without an interrupt in the
// middle of the loops. Run in steps of one cycle, the core never counts a
// turn at once (a timer is always due before the turn ends): that run is
// the reference.
#include "board/avr_core.h"
#include "board/running_chip.h"
#include "board/virtual_board.h"
#include "isp/flash_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Hand-assembled AVR words.
std::uint16_t Ldi(int d, int k) { return static_cast<std::uint16_t>(0xE000 | (k & 0xF0) << 4 | (d - 16) << 4 | (k & 0x0F)); }
std::uint16_t Out(int io, int r) { return static_cast<std::uint16_t>(0xB800 | (io & 0x30) << 5 | r << 4 | (io & 0x0F)); }
std::uint16_t Dec(int d) { return static_cast<std::uint16_t>(0x940A | d << 4); }
std::uint16_t Inc(int d) { return static_cast<std::uint16_t>(0x9403 | d << 4); }
std::uint16_t Sbiw1(int d) { return static_cast<std::uint16_t>(0x9701 | ((d - 24) / 2) << 4); }
std::uint16_t Subi1(int d) { return static_cast<std::uint16_t>(0x5001 | (d - 16) << 4); }
std::uint16_t Sbci0(int d) { return static_cast<std::uint16_t>(0x4000 | (d - 16) << 4); }
std::uint16_t Brne(int k) { return static_cast<std::uint16_t>(0xF401 | (k & 0x7F) << 3); }
std::uint16_t Rjmp(int k) { return static_cast<std::uint16_t>(0xC000 | (k & 0x0FFF)); }
constexpr std::uint16_t kSei = 0x9478, kReti = 0x9518;
constexpr int kDdrb = 0x17, kPortb = 0x18, kTccr0b = 0x33, kTimsk0 = 0x39;

// Every shape of delay loop (DEC; SBIW; SUBI with 0, 2 and 3 SBCI), each
// followed by a mark on PORTB, then the ISR count on PORTB. Timer0's
// overflow (clock / 1, every 256 cycles) interrupts when timsk is 2; the
// ISR's INC changes Z between a loop's SUBI and its BRNE too.
ChipMemory LoopProgram(int timsk)
{
    std::vector<std::uint16_t> w = {Rjmp(5), kReti, kReti, Rjmp(0), Inc(2), kReti};   // main at word 6
    const auto mark = [&](int n) {
        w.push_back(Ldi(18, n));
        w.push_back(Out(kPortb, 18));
    };
    for (std::uint16_t op : {Ldi(16, 0xFF), Out(kDdrb, 16), Ldi(16, 1), Out(kTccr0b, 16), Ldi(16, timsk),
                             Out(kTimsk0, 16), kSei})
        w.push_back(op);
    w.push_back(Ldi(17, 200));   // DEC r17: 200 turns
    w.push_back(Dec(17));
    w.push_back(Brne(-2));
    mark(1);
    w.push_back(Ldi(24, 0x00));   // SBIW r24: 0x3000 turns
    w.push_back(Ldi(25, 0x30));
    w.push_back(Sbiw1(24));
    w.push_back(Brne(-2));
    mark(2);
    w.push_back(Ldi(19, 0));   // SUBI r19 alone: 256 turns (0 wraps)
    w.push_back(Subi1(19));
    w.push_back(Brne(-2));
    mark(3);
    for (std::uint16_t op : {Ldi(20, 0x45), Ldi(21, 0x23), Ldi(22, 0x01), Subi1(20), Sbci0(21), Sbci0(22), Brne(-4)})
        w.push_back(op);   // three bytes: 0x012345 turns
    mark(4);
    for (std::uint16_t op : {Ldi(20, 0), Ldi(21, 0), Ldi(22, 1), Ldi(23, 0), Subi1(20), Sbci0(21), Sbci0(22),
                             Sbci0(23), Brne(-5)})
        w.push_back(op);   // four bytes: 0x10000 turns
    mark(5);
    w.push_back(Out(kPortb, 2));   // the interrupts counted
    w.push_back(Rjmp(-1));
    ChipMemory m;
    for (std::size_t i = 0; i < w.size(); ++i) {
        m.flash[2 * i] = static_cast<std::uint8_t>(w[i] & 0xFF);
        m.flash[2 * i + 1] = static_cast<std::uint8_t>(w[i] >> 8);
    }
    return m;
}

// PORTB's values with the cycle each was written at, and where it ends.
std::string PortLog(const ChipMemory& m, bool oneCycleSteps)
{
    AvrCore core(m, 0x52, 9.6e6, AvrCore::kPorf);
    std::string log;
    std::uint8_t last = 0;
    core.onPortChange = [&] {
        if (core.Portb() == last) return;
        last = core.Portb();
        char t[32];
        std::snprintf(t, sizeof t, "%llu:%02X ", static_cast<unsigned long long>(core.Cycle()), last);
        log += t;
    };
    constexpr std::uint64_t kEnd = 1200000;
    while (core.Cycle() < kEnd)
        if (!core.RunUntil(oneCycleSteps ? core.Cycle() + 1 : kEnd)) return log + "stopped";
    return log + "pc " + std::to_string(core.Pc());
}

}  // namespace

TEST(CoreDelayLoop, CountedAtOnceAsInstructionByInstruction)
{
    for (const int timsk : {0, 2}) {
        SCOPED_TRACE(timsk ? "timer0 overflow interrupts" : "no interrupt");
        const ChipMemory m = LoopProgram(timsk);
        const std::string reference = PortLog(m, true);
        EXPECT_EQ(PortLog(m, false), reference);
        // Every loop ran to its end: five marks, then the count.
        EXPECT_NE(reference.find(":05 "), std::string::npos) << reference;
    }
    // Without interrupts the cycles are the loops' own: RJMP 2, seven of 1
    // and the LDI before, DEC and BRNE 3 a turn (the last 2), LDI and OUT.
    const std::string plain = PortLog(LoopProgram(0), false);
    EXPECT_EQ(plain.substr(0, plain.find(' ')), std::to_string(2 + 7 + 1 + (200 * 3 - 1) + 1 + 1) + ":01");
}

// A read on the board wakes only when the chip may do something: blink
// counting down its 500 ms not before the delay loop's last turn (and PB0
// changes right after it, never before), a program asleep in idle at
// timer0's next overflow. The wake is the time the read waits for.
TEST(CoreDelayLoop, AReadWakesNoLaterThanTheChipActs)
{
    VirtualClock clock;
    VirtualBoard board(clock);
    ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/blink/blink.hex", nullptr).ok);
    std::copy(FlashImage, FlashImage + 1024, board.GetChip().Memory().flash.begin());
    board.GetChip().Memory().fuseLow = 0x7A;   // 9.6 MHz
    board.SetResetJumper(ResetJumper::Open);
    board.SetRts(true);
    clock.Advance(100);
    board.CatchUp();
    ASSERT_NE(board.Runner(), nullptr);
    // A look lands in the loop's first word sooner or later; then the wake
    // lies hundreds of ms ahead.
    BoardNs wake = board.NextWake();
    for (int look = 0; look < 50 && wake - board.Now() < 100 * kNsPerMs; ++look) {
        clock.Advance(NsToMs(wake - board.Now()));
        board.CatchUp();
        wake = board.NextWake();
    }
    ASSERT_GE(wake - board.Now(), 100 * kNsPerMs);
    const std::uint8_t before = board.Runner()->PinLevels() & 1;
    clock.Advance(NsToMs(wake - 1 - board.Now()));
    board.CatchUp();
    EXPECT_EQ(board.Runner()->PinLevels() & 1, before);
    clock.Advance(0.002);   // the last turn, the jump back, IN, EOR, OUT: 13 cycles
    board.CatchUp();
    EXPECT_NE(board.Runner()->PinLevels() & 1, before);
}

TEST(CoreDelayLoop, AReadWakesASleepingChipAtItsTimer)
{
    // Timer0 overflow (clock / 1024) wakes it every 262144 cycles:
    //   rjmp main; reti; reti; reti (TIM0_OVF)
    //   main: TCCR0B = 5; TIMSK0 = TOIE0; MCUCR = SE (idle); sei; 1: sleep; rjmp 1b
    VirtualClock clock;
    VirtualBoard board(clock);
    const std::uint8_t code[] = {0x03, 0xc0, 0x18, 0x95, 0x18, 0x95, 0x18, 0x95, 0x05, 0xe0, 0x03, 0xbf, 0x02,
                                 0xe0, 0x09, 0xbf, 0x00, 0xe2, 0x05, 0xbf, 0x78, 0x94, 0x88, 0x95, 0xfe, 0xcf};
    std::copy(std::begin(code), std::end(code), board.GetChip().Memory().flash.begin());
    board.GetChip().Memory().fuseLow = 0x7A;   // 9.6 MHz
    board.SetResetJumper(ResetJumper::Open);
    board.SetRts(true);
    clock.Advance(100);
    board.CatchUp();
    ASSERT_NE(board.Runner(), nullptr);
    ASSERT_EQ(board.Runner()->What(), ChipRun::Sleeping);
    // Over 300 ms, 11 overflows: a read wakes at each and a few times around
    // it (timer0's own events, the handler running), not every 0.1 ms as
    // for a running chip (3000 looks).
    BoardNs wake = board.NextWake();
    EXPECT_GT(wake - board.Now(), kNsPerMs);
    std::vector<BoardNs> wakes;
    const BoardNs end = board.Now() + 300 * kNsPerMs;
    while (wake > 0 && wake < end && wakes.size() < 1000) {
        wakes.push_back(wake);
        clock.Advance(NsToMs(wake - board.Now()));
        board.CatchUp();
        wake = board.NextWake();
    }
    EXPECT_GE(wakes.size(), 11u);
    EXPECT_LE(wakes.size(), 11u * 8);
    EXPECT_EQ(board.Runner()->What(), ChipRun::Sleeping);
}
