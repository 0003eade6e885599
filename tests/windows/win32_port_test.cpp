// The Win32 backend through the serial line unit, against a pseudo-terminal
// that tests/windows/com_port_driver maps as COM7, and as COM11, in a prefix
// of its own.
// The driver answers at the pty's other side, one command byte at a time:
//   'T'          the line's settings: raw 8N1 (1/0), then the rate (4 bytes, LE)
//   'E' n1 n0 …  the n bytes that follow, sent back in reverse order
//   'S' n        n bytes of its own (0xA0, 0xA1, …)
//   'M'          the modem lines as the preload library saw them set:
//                DTR 1, RTS 2, break 4
//   'C' v        sets CTS to v, then 'k'
// Run alone (without KORVA_PTY_COM) every case is skipped.
#include "serial/com_ports.h"
#include "serial/serial_line.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ComOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* com = std::getenv("KORVA_PTY_COM");
        if (!com) GTEST_SKIP() << "runs under tests/windows/com_port_driver only";
        device = std::string("\\\\.\\") + com;
        setenv("KORVANO_COM7", device.c_str(), 1);
        line.UseOpener(nullptr).UseClock(RealClock());
        TimeInit();
        ASSERT_EQ(OpenCom("COM7:19200,N,8,1"), 1) << ComLastError();
        SetTimeouts(2000);
    }
    void TearDown() override
    {
        CloseCom();
        setenv("KORVANO_COM7", "virtual", 1);
        setenv("KORVANO_COM4", "virtual", 1);
    }
    void Send(std::initializer_list<int> bytes)
    {
        for (int b : bytes) SendByte(b);
    }
    std::vector<int> Receive(int n)
    {
        std::vector<int> got;
        for (int i = 0; i < n; ++i) got.push_back(ReadByte());
        return got;
    }
    // The line's settings as the far side sees them: raw 8N1, and the rate.
    std::pair<int, long> LineSettings()
    {
        Send({'T'});
        const std::vector<int> r = Receive(5);
        long rate = 0;
        for (int i = 4; i >= 1; --i) rate = rate * 256 + (r[i] < 0 ? 0 : r[i]);
        return {r[0], rate};
    }
    int ModemLines()
    {
        Send({'M'});
        return ReadByte();
    }
    ComScope line;
    std::string device;
};

TEST_F(ComOnPty, OpensRawAtTheModeRate)
{
    EXPECT_EQ(LineSettings(), std::make_pair(1, 19200L));
    ASSERT_EQ(OpenCom("COM7:115200,N,8,1"), 1) << ComLastError();
    SetTimeouts(2000);
    EXPECT_EQ(LineSettings(), std::make_pair(1, 115200L));
    EXPECT_FALSE(ComFault()) << ComFaultReason();
}

// wine takes any rate, reports success and leaves the line at 38400: the
// read-back refuses a rate the line did not take, and the line goes back
// to the rate it had, the port still open.
TEST_F(ComOnPty, ARateTheLineDidNotTakeIsRefused)
{
    EXPECT_EQ(OpenCom("COM7:12345,N,8,1"), 0);
    EXPECT_TRUE(ComOpen());
    EXPECT_EQ(LineSettings(), std::make_pair(1, 19200L));
}

TEST_F(ComOnPty, ReadWaitsForTheTimeout)
{
    SetTimeouts(50);
    const double t0 = TimeRead();
    EXPECT_EQ(ReadByte(), -1);
    EXPECT_GE(TimeRead() - t0, 50.0);  // the upper bound is the scheduler's, not asserted
    EXPECT_FALSE(ComFault()) << ComFaultReason();
}

TEST_F(ComOnPty, EveryByteValueBothWaysUnaltered)
{
    Send({'E', 1, 0});
    for (int b = 0; b < 256; ++b) SendByte(b);
    std::vector<int> expected;
    for (int b = 255; b >= 0; --b) expected.push_back(b);
    EXPECT_EQ(Receive(256), expected);
    EXPECT_FALSE(ComFault()) << ComFaultReason();
}

TEST_F(ComOnPty, QueueCountThenPurge)
{
    Send({'S', 10});
    for (int i = 0; i < 2000 && InBufferCount() < 10; ++i) Sleep(1);
    EXPECT_EQ(InBufferCount(), 10);
    ClearBuffer();
    EXPECT_EQ(InBufferCount(), 0);
    SetTimeouts(50);
    EXPECT_EQ(ReadByte(), -1);
    // The line still carries bytes after the purge.
    SetTimeouts(2000);
    Send({'E', 0, 2, 0x0D, 0x0A});
    EXPECT_EQ(Receive(2), (std::vector<int>{0x0A, 0x0D}));
    EXPECT_FALSE(ComFault()) << ComFaultReason();
}

TEST_F(ComOnPty, DtrRtsAndBreakReachTheLine)
{
    struct Step {
        void (*set)(int);
        int on;
        int lines;  // DTR 1, RTS 2, break 4 afterwards
    };
    const Step steps[] = {
        {SetDtr, 0, 0}, {SetRts, 0, 0}, {SetDtr, 1, 1}, {SetRts, 1, 3}, {SetTxd, 1, 7},
        {SetDtr, 0, 6}, {SetTxd, 0, 2}, {SetRts, 0, 0}, {SetTxd, 1, 4}, {SetTxd, 0, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        s.set(s.on);
        EXPECT_EQ(ModemLines(), s.lines);
    }
    EXPECT_FALSE(ComFault()) << ComFaultReason();
}

TEST_F(ComOnPty, CtsComesFromTheLine)
{
    for (int on : {1, 0, 1, 0}) {
        Send({'C', on});
        ASSERT_EQ(ReadByte(), 'k');
        EXPECT_EQ(GetCts(), on);
    }
    EXPECT_FALSE(ComFault()) << ComFaultReason();
}

// COM11 as an adapter on Windows gets it: the system lists it in SERIALCOMM
// (wine makes no device node, so nothing tells its kind), the menu gives it
// the lowest free number, and both it and "--port COM11" open \\.\COM11.
TEST_F(ComOnPty, ComElevenGetsAFreeNumberAndOpensAsTheSystemNamesIt)
{
    const char* named = std::getenv("KORVA_PTY_HIGH_COM");
    ASSERT_NE(named, nullptr);
    const std::string high = named;  // the environment changes below
    CloseCom();
    // As Windows' serial driver lists a port (a volatile key, gone with this prefix's server).
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring name(high.begin(), high.end());
    ASSERT_EQ(RegSetValueExW(key, L"\\Device\\KorvaPty", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                             static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);

    unsetenv("KORVANO_COM4");  // COM1 to COM9 but COM4 are the virtual board's
    const ComAssignment ports = ListComPorts();
    const ComEntry& e = ports.entries[3];
    EXPECT_EQ(e.source, ComEntry::Source::Adapter);
    EXPECT_EQ(e.device, high);
    EXPECT_EQ(e.path, "\\\\.\\" + high);
    for (const char* typed : {"COM11", "com11", "\\\\.\\COM11"}) EXPECT_EQ(ComNumberForPath(ports, typed), 4) << typed;
    EXPECT_TRUE(IsDevicePath("COM11"));

    ASSERT_EQ(OpenCom("COM4:19200,N,8,1"), 1) << ComLastError();
    SetTimeouts(2000);
    EXPECT_EQ(LineSettings(), std::make_pair(1, 19200L));
    Send({'E', 0, 2, 0x55, 0xAA});
    EXPECT_EQ(Receive(2), (std::vector<int>{0xAA, 0x55}));
    EXPECT_EQ(ComAdapter(), AdapterKind::Unknown);  // never the PC's own UART
    EXPECT_EQ(ComTakeNote(), "");
    EXPECT_FALSE(ComFault()) << ComFaultReason();
    // Remembered by its name (no instance ID without a node): the same number next time.
    const std::vector<ComMemory> memory = ReadComMemory(ComMemoryFile());
    ASSERT_EQ(memory.size(), 1u);
    EXPECT_EQ(memory[0].number, 4);
    EXPECT_EQ(memory[0].key, "port:COM11");
}

}  // namespace
