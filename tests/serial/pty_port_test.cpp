// The POSIX backend against a pseudo-terminal. A pty has no modem lines:
// TIOCMGET/TIOCMBIS/TIOCMBIC fail there (ENOTTY), so DTR, RTS and CTS are
// not checked here; the break, raw mode, rates, reads, purges and counts are.
#include "serial/posix_port.h"
#include "serial/serial_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

class PtyPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            GTEST_SKIP() << "no pseudo-terminals here";
        slave = ptsname(master);
        ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u);  // never a real port
        setenv("KORVANO_COM2", slave.c_str(), 1);
        line.UseOpener(nullptr).UseClock(RealClock());
        TimeInit();
    }
    void TearDown() override
    {
        CloseCom();
        setenv("KORVANO_COM2", "virtual", 1);
        if (master >= 0) close(master);
    }
    // Waits until the pty has passed n bytes on (FIONREAD may lag a write).
    bool WaitForInput(int n)
    {
        for (int i = 0; i < 200 && InBufferCount() < n; ++i) usleep(1000);
        return InBufferCount() >= n;
    }
    ComScope line;
    int master = -1;
    std::string slave;
};

TEST_F(PtyPort, OpensRawAtTheModeRate)
{
    ASSERT_EQ(OpenCom("COM2:9600,N,8,1"), 1);
    // The port is exclusive, so its settings are read on the other side:
    // a pty's master reports its slave's.
    termios t{};
    ASSERT_EQ(tcgetattr(master, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
}

TEST_F(PtyPort, BytesBothWaysWithQueueCountAndPurge)
{
    ASSERT_EQ(OpenCom("COM2:38400,N,8,1"), 1);
    SendByte(0x0A);  // raw: no CR added
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    unsigned char got[4] = {};
    EXPECT_EQ(read(master, got, sizeof got), 1);
    EXPECT_EQ(got[0], 0x0A);

    const unsigned char out[3] = {0x69, 0x0D, 0x00};
    ASSERT_EQ(write(master, out, 3), 3);
    ASSERT_TRUE(WaitForInput(3));
    EXPECT_EQ(InBufferCount(), 3);
    EXPECT_EQ(ReadByte(), 0x69);
    EXPECT_EQ(ReadByte(), 0x0D);
    ClearBuffer();
    EXPECT_EQ(InBufferCount(), 0);
    EXPECT_FALSE(ComFault());
}

TEST_F(PtyPort, ReadWaitsForTheTimeout)
{
    ASSERT_EQ(OpenCom("COM2:38400,N,8,1"), 1);
    SetTimeouts(30);
    const double t0 = TimeRead();
    EXPECT_EQ(ReadByte(), -1);
    const double waited = TimeRead() - t0;
    EXPECT_GE(waited, 30);  // the upper bound is the scheduler's, not asserted
}

TEST_F(PtyPort, RefusedRateKeepsThePortOpen)
{
    ASSERT_EQ(OpenCom("COM2:9600,N,8,1"), 1);
    EXPECT_EQ(OpenCom("COM2:96,N,8,1"), 0);
    EXPECT_TRUE(ComOpen());
    SendByte(0x55);
    pollfd p{master, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 1000), 1);
}

// A pty takes the break requests without effect; once its other side is
// gone, each one fails: so both reach the device, and a failure is noted.
TEST_F(PtyPort, BreakCanBeSetAndCleared)
{
    ASSERT_EQ(OpenCom("COM2:9600,N,8,1"), 1);
    SetTxd(1);
    SetTxd(0);
    EXPECT_FALSE(ComFault());
    close(master);
    master = -1;
    SetTxd(1);
    EXPECT_TRUE(ComFault());
    ClearComFault();
    SetTxd(0);
    EXPECT_TRUE(ComFault());
}

TEST_F(PtyPort, AWriteThatTimesOutIsAFailure)
{
    // Nobody reads the other side: once the pty's queue is full, a byte is
    // not handed over within the write time-out, and that is a failure.
    ASSERT_EQ(OpenCom("COM2:115200,N,8,1"), 1);
    SetTimeouts(0);  // writes wait 10 ms
    ClearComFault();
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    while (!ComFault() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        SendByte(0x55);
        ++sent;
    }
    EXPECT_TRUE(ComFault()) << sent << " bytes sent without a failure";
    EXPECT_GT(sent, 1);  // the first bytes fit in the queue
}

TEST_F(PtyPort, TheSystemConsoleIsNeverOpened)
{
    // The pty stands in for the console: named in the active list, it is
    // refused by device number, before anything is opened.
    const std::string name = slave.substr(5);  // "pts/N"
    EXPECT_TRUE(IsConsoleDevice(slave, "tty0 " + name));
    EXPECT_FALSE(IsConsoleDevice(slave, "tty0"));
    EXPECT_FALSE(IsConsoleDevice("/nonexistent/tty", name));
    // This machine's own console, by stat() alone.
    std::ifstream active("/sys/class/tty/console/active");
    std::string consoles;
    if (std::getline(active, consoles) && !consoles.empty()) {
        const std::string first = consoles.substr(0, consoles.find(' '));
        EXPECT_TRUE(IsConsoleDevice("/dev/" + first, consoles)) << consoles;
    }
}

TEST(PosixPort, RefusesWhatIsNotATerminal)
{
    char dir[] = "/tmp/korvano-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/plain";
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("keep", f);
    std::fclose(f);
    for (const std::string& path : {file, std::string(dir), std::string(dir) + "/missing"}) {
        SCOPED_TRACE(path);
        OpenError error;
        EXPECT_EQ(OpenPosixPort(path, error), nullptr);
        EXPECT_NE(error.text.find(path), std::string::npos) << error.text;
    }
    OpenError missing;
    EXPECT_EQ(OpenPosixPort(std::string(dir) + "/missing", missing), nullptr);
    EXPECT_EQ(missing.code, ENOENT);  // the OS's number beside its words
    OpenError plain;
    EXPECT_EQ(OpenPosixPort(file, plain), nullptr);
    EXPECT_EQ(plain.code, 0);  // opened, but not a terminal: not the OS's refusal
    f = std::fopen(file.c_str(), "r");
    char buf[8] = {};
    std::fgets(buf, sizeof buf, f);
    std::fclose(f);
    EXPECT_STREQ(buf, "keep");  // nothing was written to it
    std::remove(file.c_str());
    rmdir(dir);
}

}  // namespace
