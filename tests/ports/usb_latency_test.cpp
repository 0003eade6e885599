// A USB adapter's driver and an FTDI adapter's latency timer, on a fake
// sysfs tree: lowered to 1 ms where the file may be written, put back at
// close, left alone (with a note for the user) where it may not.
#include "serial/usb_latency.h"
#include "tests/support/fake_sysfs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

class Latency : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.AddUsb("ttyUSB0", {"FT232R USB UART", "FTDI", "A1", "usb-FTDI_FT232R_USB_UART_A1-if00-port0", 1});
        port = fake.Path("sys/class/tty/ttyUSB0/device/");
        std::filesystem::create_symlink("../../../../../../../bus/usb-serial/drivers/ftdi_sio", port + "driver");
        std::ofstream(port + "latency_timer") << "16\n";
    }
    std::string Timer() const
    {
        std::ifstream in(port + "latency_timer");
        std::string text;
        std::getline(in, text);
        return text;
    }

    FakeSysfs fake;
    std::string port;
    std::string root = fake.root + "/";
};

TEST_F(Latency, TheDriverNamesTheKind)
{
    EXPECT_EQ(TtyDriver(root, "ttyUSB0"), "ftdi_sio");
    EXPECT_EQ(AdapterFromDriver(TtyDriver(root, "ttyUSB0")), AdapterKind::Ftdi);
    EXPECT_EQ(TtyDriver(root, "ttyUSB7"), "");
    EXPECT_EQ(TtyNameOf(fake.Path("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0")), "ttyUSB0");
    const struct {
        const char* driver;
        AdapterKind kind;
    } rows[] = {{"ftdi_sio", AdapterKind::Ftdi},        {"cp210x", AdapterKind::Cp210x},
                {"ch341", AdapterKind::Ch340},          {"pl2303", AdapterKind::Pl2303},
                {"serial8250", AdapterKind::Native},    {"cdc_acm", AdapterKind::Unknown},
                {"", AdapterKind::Unknown}};
    for (const auto& row : rows) EXPECT_EQ(AdapterFromDriver(row.driver), row.kind) << row.driver;
}

TEST_F(Latency, LoweredWhileOpenAndPutBack)
{
    const LatencyChange change = LowerLatency(root, "ttyUSB0");
    EXPECT_TRUE(change.lowered);
    EXPECT_FALSE(change.locked);
    EXPECT_EQ(change.previous, 16);
    EXPECT_EQ(Timer(), "1");
    RestoreLatency(change);
    EXPECT_EQ(Timer(), "16");
}

TEST_F(Latency, AlreadyLowIsLeftAlone)
{
    std::ofstream(port + "latency_timer") << "1\n";
    const LatencyChange change = LowerLatency(root, "ttyUSB0");
    EXPECT_FALSE(change.lowered);
    EXPECT_FALSE(change.locked);
    RestoreLatency(change);
    EXPECT_EQ(Timer(), "1");
}

// Not writable: a file the user may not write (as a user without the udev
// rule), or one reached through a link (never written, even by root).
TEST_F(Latency, NotWritableIsLeftAloneWithANote)
{
    std::ofstream(fake.Path("timer")) << "16\n";
    std::filesystem::remove(port + "latency_timer");
    std::filesystem::create_symlink(fake.Path("timer"), port + "latency_timer");
    const LatencyChange linked = LowerLatency(root, "ttyUSB0");
    // Read through the link is refused too: nothing known, nothing changed.
    EXPECT_FALSE(linked.lowered);
    std::filesystem::remove(port + "latency_timer");
    std::ofstream(port + "latency_timer") << "16\n";
    if (geteuid() != 0) {
        std::filesystem::permissions(port + "latency_timer", std::filesystem::perms::owner_read);
        const LatencyChange locked = LowerLatency(root, "ttyUSB0");
        EXPECT_TRUE(locked.locked);
        EXPECT_FALSE(locked.lowered);
        EXPECT_EQ(Timer(), "16");
    }
    const std::string note = LatencyNote("ttyUSB0", 16);
    EXPECT_NE(note.find("every 16 ms"), std::string::npos) << note;
    EXPECT_NE(note.find("udev rule"), std::string::npos) << note;
}

}  // namespace
