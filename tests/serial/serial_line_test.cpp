#include "serial/serial_line.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/recording_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(SerialLine, OpenConfiguresRateTimeoutsAndLeavesLinesOff)
{
    FakePort port;
    port.log->dtr = port.log->rts = true;  // as the port's last user left them
    ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1);
    EXPECT_EQ(port.log->baud, 38400);
    EXPECT_EQ(port.log->readMs, 11);   // constant 10 + 1 ms per byte
    EXPECT_EQ(port.log->writeMs, 20);  // constant 10 + 10 ms per byte
    EXPECT_FALSE(port.log->dtr || port.log->rts || port.log->brk);
    SetTimeouts(300);
    EXPECT_EQ(port.log->readMs, 301);
    EXPECT_EQ(port.log->writeMs, 310);
    // A reopen switches the board's supply off again.
    SetDtr(1);
    SetRts(1);
    ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
    EXPECT_FALSE(port.log->dtr || port.log->rts);
}

TEST(SerialLine, ModeTextsThatOpenOrNot)
{
    struct Case {
        const char* mode;
        int result;
        bool open;   // a port stays open (settings refused, not the device)
        long baud;
    };
    const Case cases[] = {
        {"COM3:9600,N,8,1", 1, true, 9600},
        {"COM12:9600,N,8,1", 1, true, 9600},  // device "COM1", its first four characters
        {"COM1:9600x,N,8,1", 0, true, 0},
        {"COM1:,N,8,1", 0, true, 0},
        {"COM0:9600,N,8,1", 0, false, 0},
        {"XYZ1:9600,N,8,1", 0, false, 0},
        {"COM", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FakePort port;
        const int result = OpenCom(c.mode);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ComOpen(), c.open);
        EXPECT_EQ(port.log->baud, c.baud);
    }
}

TEST(SerialLine, NoPortMakesEveryOperationDoNothing)
{
    FakePort port;
    EXPECT_EQ(OpenCom("COM0:9600,N,8,1"), 0);
    SendByte(0x41);
    SetDtr(1);
    SetRts(1);
    SetTxd(1);
    ClearBuffer();
    EXPECT_EQ(ReadByte(), -1);
    EXPECT_EQ(InBufferCount(), 0);
    EXPECT_EQ(GetCts(), 0);
    EXPECT_EQ(port.Take(), "");
    EXPECT_FALSE(ComFault());
}

TEST(SerialLine, ReopenClosesTheOldPortEvenWhenTheNewOneFails)
{
    FakePort port;
    ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
    EXPECT_EQ(OpenCom("COM0:9600,N,8,1"), 0);
    EXPECT_FALSE(ComOpen());
    SetRts(1);
    EXPECT_EQ(port.Take(), "");
}

TEST(SerialLine, ReadTimesOutAfterTheConstantPlusOneMillisecond)
{
    FakePort port;
    ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1);
    SetTimeouts(300);
    const double t0 = TimeRead();
    EXPECT_EQ(ReadByte(), -1);
    EXPECT_DOUBLE_EQ(TimeRead() - t0, 301);
    port.log->rx = {0x69};
    EXPECT_EQ(InBufferCount(), 1);
    EXPECT_EQ(ReadByte(), 0x69);
}

TEST(SerialLine, AFailingDeviceIsRememberedNotReportedAsData)
{
    FakePort port;
    ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1);
    EXPECT_FALSE(ComFault());
    port.log->failing = true;  // unplugged
    SetRts(1);
    EXPECT_TRUE(ComFault());
    ClearComFault();
    EXPECT_EQ(ReadByte(), -1);
    EXPECT_EQ(InBufferCount(), 0);
    EXPECT_EQ(GetCts(), 0);
    EXPECT_TRUE(ComFault());
    ClearComFault();
}

// The first failure keeps the unit's operation and the device's error
// number; later ones do not overwrite it.
TEST(SerialLine, AFailureKeepsItsOperationAndErrno)
{
    struct Case {
        const char* operation;
        void (*run)();
    };
    const Case cases[] = {
        {"SendByte", [] { SendByte(0x41); }},
        {"ReadByte", [] { ReadByte(); }},
        {"ClearBuffer", [] { ClearBuffer(); }},
        {"InBufferCount", [] { InBufferCount(); }},
        {"SetDtr", [] { SetDtr(1); }},
        {"SetRts", [] { SetRts(1); }},
        {"SetTxd", [] { SetTxd(1); }},
        {"GetCts", [] { GetCts(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        FakePort port;
        ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1);
        EXPECT_EQ(ComFaultOperation(), "");
        EXPECT_EQ(ComFaultErrno(), 0);
        port.log->failing = true;
        c.run();
        SendByte(0x55);
        EXPECT_TRUE(ComFault());
        EXPECT_EQ(ComFaultOperation(), c.operation);
        EXPECT_EQ(ComFaultErrno(), EIO);
        ClearComFault();
        EXPECT_EQ(ComFaultOperation(), "");
        EXPECT_EQ(ComFaultErrno(), 0);
    }
}

TEST(SerialLine, AFailedOpenKeepsTheOpenersErrno)
{
    FakePort port;
    port.UseOpener([](const std::string& device, OpenError& error) {
        error = {device + ": gone", ENOENT};
        return std::unique_ptr<PortBackend>();
    });
    EXPECT_EQ(OpenCom("COM1:9600,N,8,1"), 0);
    EXPECT_EQ(ComLastError(), "virtual: gone");
    EXPECT_EQ(ComLastErrno(), ENOENT);
    EXPECT_EQ(OpenCom("COM0:9600,N,8,1"), 0);  // no OS call: no number
    EXPECT_EQ(ComLastErrno(), 0);
}

// A scope puts its seams in and the earlier ones back; it closes the port
// opened under it and leaves one opened before alone.
TEST(SerialLine, AScopeRestoresTheSeamsAndClosesThePortItOpened)
{
    FakePort port;
    ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
    { const ComScope nothing; }
    EXPECT_TRUE(ComOpen());
    {
        VirtualClock other;
        ComScope refusing;
        refusing.UseClock(other).UseVirtualOpener([](const std::string&, OpenError& error) {
            error.text = "refused";
            return std::unique_ptr<PortBackend>();
        });
        EXPECT_EQ(&CurrentClock(), &other);
        EXPECT_EQ(OpenCom("COM1:9600,N,8,1"), 0);
        EXPECT_EQ(ComLastError(), "refused");
    }
    EXPECT_EQ(&CurrentClock(), &port.clock);
    ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);  // the fake's opener is back
    EXPECT_EQ(port.log->opens, 2);
    {
        const ComScope inner;
        ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
    }
    EXPECT_FALSE(ComOpen());
}

TEST(SerialLine, DelayNeverReturnsEarlyAndSleepPassesWholeMilliseconds)
{
    FakePort port;
    for (double ms : {0.0, 0.11, 1.0, 10.0, 250.5}) {
        SCOPED_TRACE(ms);
        const double t0 = TimeRead();
        Delay(ms);
        EXPECT_GE(TimeRead() - t0, ms - 1e-9);  // float noise of the subtraction only
        EXPECT_NEAR(TimeRead() - t0, ms, 1e-6);
    }
    const double t0 = TimeRead();
    Sleep(500);
    EXPECT_DOUBLE_EQ(TimeRead() - t0, 500);
}

// The real clock's Sleep on a time source the test drives: each reading
// moves 1 us on, the sleeper wakes where each case says.
TEST(SerialLine, SleepGivesUpTheProcessorThenSpinsToTheDeadline)
{
    struct Case {
        const char* name;
        double ms;
        std::int64_t wakeOffsetNs;  // when the sleeper returns, from the time asked
        bool sleeps;                // whether the processor is given up at all
        double endMs;               // when it returns, from the start
    };
    const Case cases[] = {
        {"woken on time: spins the last millisecond", 10, 0, true, 10},
        {"woken 0.3 ms late: still on time", 500, 300000, true, 500},
        {"woken early (a signal): spins the rest", 10, -7000000, true, 10},
        {"just longer than the spin", 1.5, 0, true, 1.5},
        {"woken 1 ms after the deadline: returns at once", 10,
         static_cast<std::int64_t>((kSleepSpinMs + 1) * 1e6), true, 11},
        {"no longer than the spin: only spins", 1, 0, false, 1},
        {"zero: nothing", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t now = 1000000000;
        const std::int64_t start = now;
        std::vector<std::int64_t> asked;
        SleepThenSpin(
            c.ms, [&] { return now += 1000; },
            [&](std::int64_t t) {
                asked.push_back(t);
                now = t + c.wakeOffsetNs;
            });
        if (c.sleeps) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0] - start, static_cast<std::int64_t>((c.ms - kSleepSpinMs) * 1e6) + 1000);
        } else {
            EXPECT_TRUE(asked.empty());
        }
        // Never early, and at most one reading of the clock late.
        EXPECT_GE(now - start, static_cast<std::int64_t>(c.endMs * 1e6));
        EXPECT_LE(now - start, static_cast<std::int64_t>(c.endMs * 1e6) + 2000);
    }
}

TEST(SerialLine, RealSleepNeverReturnsEarly)
{
    ComScope line;
    line.UseClock(RealClock());
    TimeInit();
    for (int ms : {1, 3, 15}) {
        SCOPED_TRACE(ms);
        const double t0 = TimeRead();
        Sleep(ms);
        EXPECT_GE(TimeRead() - t0, ms);
    }
}

// A clock of whole milliseconds that moves only when waited on.
class MillisecondClock : public Clock {
public:
    std::int64_t Ticks() override { return now; }
    std::int64_t Frequency() override { return 1000; }
    void Spin(double ms) override { now += ms < 1 ? 1 : static_cast<std::int64_t>(ms); }
    void Sleep(double ms) override { Spin(ms); }
    std::int64_t now = 0;
};

// Delay takes its tick from the clock that runs, with or without TimeInit
// (before it, a program's first waits were hundreds of times too short).
TEST(SerialLine, DelayTakesTheTickLengthFromTheClock)
{
    MillisecondClock clock;
    ComScope line;
    line.UseClock(clock);
    for (double ms : {1.0, 5.0, 100.0}) {
        SCOPED_TRACE(ms);
        const std::int64_t t0 = clock.now;
        Delay(ms);
        EXPECT_EQ(clock.now - t0, static_cast<std::int64_t>(ms));
    }
}

TEST(SerialLine, TestProgramsReachOnlyTheVirtualBoard)
{
    for (const char* name : {"COM1", "COM5", "COM9"}) EXPECT_EQ(ComDeviceFor(name), "virtual") << name;
}

TEST(SerialLine, PortNamesMapToDevices)
{
    FakeSysfs tree;  // sysfs and /dev of a machine with a UART at ttyS3
    tree.AddBuiltIn("ttyS3", 4);
    unsetenv("KORVANO_COM4");
    unsetenv("KORVANO_COM1");
    EXPECT_EQ(ComDeviceFor("COM4"), tree.root + "/dev/ttyS3");
    EXPECT_EQ(ComDeviceFor("com1"), "");  // nothing behind it; names only, nothing is opened
    setenv("KORVANO_COM4", "/dev/ttyUSB0", 1);
    EXPECT_EQ(ComDeviceFor("COM4"), "/dev/ttyUSB0");
    setenv("KORVANO_COM4", "virtual", 1);
    setenv("KORVANO_COM1", "virtual", 1);
    for (const char* bad : {"COM0", "COM", "COMX", "LPT1", "COM12"}) EXPECT_EQ(ComDeviceFor(bad), "") << bad;
}

// A pass that runs longer than kEventPassMs (a slow repaint) is not offered
// again inside itself, and the waits it falls into end no sooner than asked.
TEST(EventPass, APassIsNeverNestedAndAWaitKeepsItsMinimum)
{
    VirtualClock clock;
    ComScope line;
    line.UseClock(clock);
    int depth = 0, deepest = 0, passes = 0;
    SetEventPass([&] {
        ++passes;
        deepest = std::max(deepest, ++depth);
        clock.Advance(40);  // as a pass taking 40 ms would
        Delay(30);          // a wait inside it offers nothing
        --depth;
    });
    for (const double ms : {0.11, 10.0, 99.0, 1000.0}) {
        const std::int64_t start = clock.Ticks();
        Delay(ms);
        EXPECT_GE(clock.Ticks() - start, std::llround(ms * 1e6)) << ms;
        const std::int64_t sleepStart = clock.Ticks();
        Sleep(static_cast<int>(ms));
        EXPECT_GE(clock.Ticks() - sleepStart, static_cast<std::int64_t>(ms) * 1000000) << ms;
    }
    SetEventPass(nullptr);
    EXPECT_EQ(deepest, 1);
    EXPECT_GT(passes, 10);
}

}  // namespace
