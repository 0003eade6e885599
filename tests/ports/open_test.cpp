// Opening a COM number looks its device up afresh: an adapter pulled out
// (or replaced by another) after the menu listed it is not opened, the
// console never is, and a found adapter opens where it was found.
#include "frame/com_entries.h"
#include "frame/port_setting.h"
#include "serial/serial_line.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/no_real_ports.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>

namespace {

const FakeSysfs::Usb kFtdi{"FT232R USB UART", "FTDI", "A50285BI", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", 1};
const FakeSysfs::Usb kCh340{"USB Serial", "1a86", "", "usb-1a86_USB_Serial-if00-port0", 3};

class OpenPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 1; n <= 9; ++n) unsetenv(("KORVANO_COM" + std::to_string(n)).c_str());
        // Records what would be opened; nothing outside the fake tree is.
        line.UseOpener([this](const std::string& device, OpenError& error) {
            opened += device + ";";
            error.text = device + ": refused by the test";
            return std::unique_ptr<PortBackend>();
        });
    }
    void TearDown() override
    {
        CloseCom();
        UseTestEnvironment();
    }
    ComScope line;
    FakeSysfs tree;
    std::string opened;
};

TEST_F(OpenPorts, AnAdapterGoneBetweenListingAndOpeningIsNotOpened)
{
    const struct {
        const char* name;
        std::function<void(FakeSysfs&)> change;
    } rows[] = {
        {"pulled out", [](FakeSysfs& t) { t.Unplug("ttyUSB0"); }},
        {"another in its place",
         [](FakeSysfs& t) {
             t.Unplug("ttyUSB0");
             t.AddUsb("ttyUSB0", kCh340);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(tree.MemoryFile());
        tree.AddUsb("ttyUSB0", kFtdi);
        ASSERT_EQ(ComEntryText(ListComPorts().entries[0]), "COM1  /dev/ttyUSB0 \xE2\x80\x93 FT232R USB UART");
        row.change(tree);
        opened.clear();

        EXPECT_EQ(ChoosePort(1, kKorvaispPort), 0);  // the COM1 menu entry as the menu showed it
        EXPECT_EQ(opened, "");
        EXPECT_FALSE(ComOpen());
        EXPECT_EQ(ComLastError(), "COM1: no serial device has this number");
        EXPECT_EQ(PortNumber, 0);
        EXPECT_EQ(CheckedPort(), 0);
        tree.Unplug("ttyUSB0");
    }
}

TEST_F(OpenPorts, TheConsoleIsNeverOpened)
{
    tree.AddBuiltIn("ttyS0", 4);
    tree.SetConsoles("ttyS0");
    EXPECT_EQ(OpenCom("COM1:9600,N,8,1"), 0);
    EXPECT_EQ(opened, "");
    EXPECT_EQ(ComLastError(), "COM1: /dev/ttyS0 is the system console, never opened");

    setenv("KORVANO_COM2", "/dev/ttyS0", 1);  // not even when a variable names it
    EXPECT_EQ(OpenCom("COM2:9600,N,8,1"), 0);
    EXPECT_EQ(opened, "");
}

TEST_F(OpenPorts, AFoundAdapterOpensWhereItWasFound)
{
    tree.AddUsb("ttyUSB0", kFtdi);
    EXPECT_EQ(OpenCom("COM1:9600,N,8,1"), 0);
    EXPECT_EQ(opened, tree.root + "/dev/ttyUSB0;");

    // Behind the fake node, a pseudo-terminal: the real backend opens it.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminals";
    const std::string slave = ptsname(master);
    ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u);
    tree.LinkNode("ttyUSB0", slave);
    line.UseOpener(nullptr);
    ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1) << ComLastError();
    SendByte(0x5A);
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    unsigned char b = 0;
    EXPECT_EQ(read(master, &b, 1), 1);
    EXPECT_EQ(b, 0x5A);
    CloseCom();
    close(master);
}

}  // namespace
