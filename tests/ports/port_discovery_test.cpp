// Port discovery and the COM number rule on fake sysfs and /dev trees:
// what is found and what is not, the numbers a fresh machine gives, the
// same number for an adapter plugged again, built-in ports that never move,
// the variables over everything, and the memory file.
#include "frame/com_entries.h"
#include "serial/com_ports.h"
#include "serial/port_discovery.h"
#include "serial/serial_line.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/no_real_ports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Usb = FakeSysfs::Usb;

const Usb kFtdi{"FT232R USB UART", "FTDI", "A50285BI", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", 1};
const Usb kFtdi2{"FT232R USB UART", "FTDI", "B7701XQ2", "usb-FTDI_FT232R_USB_UART_B7701XQ2-if00-port0", 2};
const Usb kCh340{"USB Serial", "1a86", "", "usb-1a86_USB_Serial-if00-port0", 3};  // no serial number
const Usb kBare{"", "", "", "", 4};  // gives no strings, no by-id link

// The environment's KORVANO_COMn are cleared for the test and set back to
// the virtual board afterwards.
class Ports : public ::testing::Test {
protected:
    void SetUp() override { ClearVariables(); }
    void TearDown() override
    {
        UseTestEnvironment();
    }
    static void ClearVariables()
    {
        for (int n = 1; n <= 9; ++n) unsetenv(("KORVANO_COM" + std::to_string(n)).c_str());
    }
    // The first lines of the ports listing (all by default), joined.
    static std::string Listing(std::size_t lines = 99)
    {
        std::string text;
        for (const std::string& line : PortsListing(ListComPorts())) {
            if (lines-- == 0) break;
            text += line + "\n";
        }
        return text;
    }
    std::string Memory() const
    {
        std::ifstream in(tree.MemoryFile(), std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), {}};
        return text.substr(text.find('\n') + 1);  // without the comment line
    }
    FakeSysfs tree;
};

std::string Summary(const std::vector<SerialDevice>& devices)
{
    std::ostringstream out;
    for (const SerialDevice& d : devices)
        out << d.name << " " << (d.kind == SerialDevice::Kind::BuiltIn ? "builtin" : "usb") << " ["
            << d.manufacturer << "|" << d.product << "|" << d.serial << "|" << d.byId << "] "
            << DescribeDevice(d, devices) << "\n";
    return out.str();
}

TEST_F(Ports, FindsAdaptersAndRealUartsButNotTheConsole)
{
    tree.AddBuiltIn("ttyS0", 4);
    tree.AddBuiltIn("ttyS1", 4);
    tree.AddBuiltIn("ttyS2", 0);  // an 8250 port without a UART
    tree.AddBuiltIn("ttyS3", 0);
    tree.SetConsoles("ttyS0 tty0");
    tree.AddVirtualTty("tty0");
    tree.AddVirtualTty("tty1");
    tree.AddUsb("ttyUSB10", kFtdi);
    tree.AddUsb("ttyUSB2", kCh340);
    tree.AddUsb("ttyACM0", kBare);
    tree.AddUsb("ttyUSB3", kFtdi2);
    std::filesystem::remove(tree.Path("dev/ttyUSB3"));  // not in /dev (yet): not offered

    const SerialScan scan = ScanSerialDevices(SysRoot());
    EXPECT_EQ(Summary(scan.devices),
              "ttyS1 builtin [|||] eingebaute Schnittstelle (16550A)\n"
              "ttyACM0 usb [|||] USB-Seriell-Adapter\n"
              "ttyUSB2 usb [1a86|USB Serial||usb-1a86_USB_Serial-if00-port0] USB Serial\n"
              "ttyUSB10 usb [FTDI|FT232R USB UART|A50285BI|usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0] "
              "FT232R USB UART\n");
    EXPECT_EQ(Summary(scan.consoles), "ttyS0 builtin [|||] eingebaute Schnittstelle (16550A)\n");
    EXPECT_EQ(scan.devices[1].device, "/dev/ttyACM0");
    EXPECT_EQ(scan.devices[1].path, tree.root + "/dev/ttyACM0");

    // A console on a USB adapter is no device either.
    tree.SetConsoles("ttyUSB10");
    EXPECT_EQ(Summary(ScanSerialDevices(SysRoot()).consoles).substr(0, 9), "ttyUSB10 ");
    for (const SerialDevice& d : ListSerialDevices(SysRoot())) EXPECT_NE(d.name, "ttyUSB10");
}

TEST_F(Ports, TextsFromTheDeviceAreMadeSafe)
{
    const struct {
        const char* raw;
        const char* shown;
    } rows[] = {
        {"FT232R USB UART\n", "FT232R USB UART"},
        {"\x1b[2JEvil\x07 Adapter\nsecond line", "?[2JEvil? Adapter"},
        {"Caf\xc3\xa9\r\n", "Caf??"},
        {"", ""},
        {"0123456789012345678901234567890123456789012345678901234567890123456789",
         "0123456789012345678901234567890123456789012345678901234567890123"},
    };
    for (const auto& row : rows) EXPECT_EQ(CleanSysfsText(row.raw), row.shown) << row.raw;

    Usb evil = kFtdi;
    evil.product = "Evil\x1b]0;title\x07";
    tree.AddUsb("ttyUSB0", evil);
    EXPECT_EQ(Listing(1), "COM1  /dev/ttyUSB0 \xE2\x80\x93 Evil?]0;title?\n");
}

TEST_F(Ports, AFreshMachineNumbersItsPortsWithoutSetup)
{
    tree.AddBuiltIn("ttyS0", 4);
    tree.AddBuiltIn("ttyS1", 4);
    tree.AddBuiltIn("ttyS2", 0);
    tree.SetConsoles("ttyS0");
    tree.AddUsb("ttyUSB0", kFtdi);
    tree.AddUsb("ttyUSB1", kCh340);
    tree.AddUsb("ttyACM0", kBare);
    EXPECT_EQ(Listing(),
              "COM1  (Systemkonsole)\n"
              "COM2  /dev/ttyS1 \xE2\x80\x93 eingebaute Schnittstelle (16550A)\n"
              "COM3  /dev/ttyACM0 \xE2\x80\x93 USB-Seriell-Adapter\n"
              "COM4  /dev/ttyUSB0 \xE2\x80\x93 FT232R USB UART\n"
              "COM5  /dev/ttyUSB1 \xE2\x80\x93 USB Serial\n"
              "COM6  (kein Ger\xC3\xA4t)\n"
              "COM7  (kein Ger\xC3\xA4t)\n"
              "COM8  (kein Ger\xC3\xA4t)\n"
              "COM9  (kein Ger\xC3\xA4t)\n");
    EXPECT_EQ(Memory(),
              "COM3 tty:ttyACM0\n"
              "COM4 usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
              "COM5 usb-1a86_USB_Serial-if00-port0\n");

    // What the serial line unit opens, and --port's paths.
    EXPECT_EQ(ComDeviceFor("COM1"), "");  // the console: never
    EXPECT_EQ(ComDeviceFor("COM2"), tree.root + "/dev/ttyS1");
    EXPECT_EQ(ComDeviceFor("com4"), tree.root + "/dev/ttyUSB0");
    EXPECT_EQ(ComDeviceFor("COM6"), "");
    const ComAssignment ports = ListComPorts();
    EXPECT_EQ(ComNumberForPath(ports, "/dev/ttyUSB0"), 4);
    EXPECT_EQ(ComNumberForPath(ports, "/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"), 5);
    EXPECT_EQ(ComNumberForPath(ports, "/dev/ttyS1"), 2);
    EXPECT_EQ(ComNumberForPath(ports, "/dev/ttyS0"), 0);  // the console
    EXPECT_EQ(ComNumberForPath(ports, "/dev/ttyS2"), 0);  // no UART
    EXPECT_EQ(ComNumberForPath(ports, "/dev/ttyUSB7"), 0);
    EXPECT_EQ(ComNumberForPath(ports, "ttyUSB0"), 0);
}

TEST_F(Ports, AnAdapterKeepsItsNumberWhenPluggedAgainOrAfterARestart)
{
    tree.AddBuiltIn("ttyS0", 4);
    tree.AddUsb("ttyUSB0", kFtdi);
    EXPECT_EQ(ComDeviceFor("COM2"), tree.root + "/dev/ttyUSB0");

    // Pulled out; another adapter comes in under the same kernel name.
    tree.Unplug("ttyUSB0");
    tree.AddUsb("ttyUSB0", kCh340);
    EXPECT_EQ(ComDeviceFor("COM2"), "");
    EXPECT_EQ(ComDeviceFor("COM3"), tree.root + "/dev/ttyUSB0");

    // The first one back, now as ttyUSB1: its number again.
    tree.AddUsb("ttyUSB1", kFtdi);
    EXPECT_EQ(ComDeviceFor("COM2"), tree.root + "/dev/ttyUSB1");
    EXPECT_EQ(ComDeviceFor("COM3"), tree.root + "/dev/ttyUSB0");

    // A restart: both gone, then plugged in the other order. The numbers
    // come from the file alone.
    tree.Unplug("ttyUSB0");
    tree.Unplug("ttyUSB1");
    const std::string before = Memory();
    EXPECT_EQ(before,
              "COM2 usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
              "COM3 usb-1a86_USB_Serial-if00-port0\n");
    tree.AddUsb("ttyUSB0", kFtdi);
    tree.AddUsb("ttyUSB1", kCh340);
    EXPECT_EQ(ComDeviceFor("COM2"), tree.root + "/dev/ttyUSB0");
    EXPECT_EQ(ComDeviceFor("COM3"), tree.root + "/dev/ttyUSB1");
    EXPECT_EQ(Memory(), before);  // nothing new to remember
}

TEST_F(Ports, TwoIdenticalAdapters)
{
    // With serial numbers: two by-id names, two numbers, told apart.
    tree.AddUsb("ttyUSB0", kFtdi);
    tree.AddUsb("ttyUSB1", kFtdi2);
    EXPECT_EQ(Listing(3),
              "COM1  /dev/ttyUSB0 \xE2\x80\x93 FT232R USB UART (Nr. A50285BI)\n"
              "COM2  /dev/ttyUSB1 \xE2\x80\x93 FT232R USB UART (Nr. B7701XQ2)\n"
              "COM3  (kein Ger\xC3\xA4t)\n");
    tree.Unplug("ttyUSB0");
    tree.Unplug("ttyUSB1");
    tree.AddUsb("ttyUSB0", kFtdi2);  // the other one first this time
    tree.AddUsb("ttyUSB1", kFtdi);
    EXPECT_EQ(ComDeviceFor("COM1"), tree.root + "/dev/ttyUSB1");
    EXPECT_EQ(ComDeviceFor("COM2"), tree.root + "/dev/ttyUSB0");
}

TEST_F(Ports, TwoIdenticalAdaptersWithoutSerialNumbers)
{
    // udev gives the one by-id name to one of them; the other is known by
    // its kernel name. Both get a number, and the listing tells them apart
    // by device.
    Usb second = kCh340;
    second.busPort = 5;
    second.byId.clear();
    tree.AddUsb("ttyUSB0", second);
    tree.AddUsb("ttyUSB1", kCh340);
    EXPECT_EQ(Listing(3),
              "COM1  /dev/ttyUSB0 \xE2\x80\x93 USB Serial\n"
              "COM2  /dev/ttyUSB1 \xE2\x80\x93 USB Serial\n"
              "COM3  (kein Ger\xC3\xA4t)\n");
    EXPECT_EQ(Memory(), "COM1 tty:ttyUSB0\nCOM2 usb-1a86_USB_Serial-if00-port0\n");
}

TEST_F(Ports, BuiltInPortsNeverMove)
{
    // An adapter was given COM2 while ttyS1 had no UART; then a UART card
    // brings ttyS1 to life: COM2 is the built-in port, the adapter moves
    // and the move is remembered.
    tree.AddBuiltIn("ttyS1", 0);
    tree.AddUsb("ttyUSB0", kFtdi);
    tree.File("config/korvano/com-numbers", "COM2 " + kFtdi.byId + "\n");
    EXPECT_EQ(ComDeviceFor("COM2"), tree.root + "/dev/ttyUSB0");

    tree.AddBuiltIn("ttyS1", 4);
    EXPECT_EQ(ComDeviceFor("COM2"), tree.root + "/dev/ttyS1");
    EXPECT_EQ(ComDeviceFor("COM1"), tree.root + "/dev/ttyUSB0");
    EXPECT_EQ(Memory(), "COM1 " + kFtdi.byId + "\n");

    // A remembered number is never taken by a new adapter, even when its
    // own adapter is away.
    tree.Unplug("ttyUSB0");
    tree.AddUsb("ttyUSB0", kCh340);
    EXPECT_EQ(ComDeviceFor("COM1"), "");
    EXPECT_EQ(ComDeviceFor("COM3"), tree.root + "/dev/ttyUSB0");
}

TEST_F(Ports, VariablesDecideTheirNumbers)
{
    tree.AddUsb("ttyUSB0", kFtdi);
    tree.AddUsb("ttyUSB1", kCh340);
    tree.File("config/korvano/com-numbers", "COM3 " + kFtdi.byId + "\nCOM4 " + kCh340.byId + "\n");
    const std::string before = Memory();

    setenv("KORVANO_COM3", "virtual", 1);            // over the FTDI's number
    setenv("KORVANO_COM6", "/dev/ttyUSB1", 1);       // names the CH340 by its device
    setenv("KORVANO_COM8", "/nonexistent/ttyX", 1);  // a device that is not there
    EXPECT_EQ(Listing(),
              "COM1  /dev/ttyUSB0 \xE2\x80\x93 FT232R USB UART\n"  // for as long as COM3 is taken
              "COM2  (kein Ger\xC3\xA4t)\n"
              "COM3  virtuelles Board\n"
              "COM4  (kein Ger\xC3\xA4t)\n"
              "COM5  (kein Ger\xC3\xA4t)\n"
              "COM6  /dev/ttyUSB1 \xE2\x80\x93 USB Serial\n"
              "COM7  (kein Ger\xC3\xA4t)\n"
              "COM8  /nonexistent/ttyX \xE2\x80\x93 KORVANO_COM8 (fehlt)\n"
              "COM9  (kein Ger\xC3\xA4t)\n");
    EXPECT_EQ(Memory(), before);  // a variable moves nothing for good
    EXPECT_EQ(ComDeviceFor("COM3"), "virtual");
    EXPECT_EQ(ComDeviceFor("COM6"), tree.root + "/dev/ttyUSB1");  // where it was found
    EXPECT_EQ(ComDeviceFor("COM8"), "/nonexistent/ttyX");

    ClearVariables();
    EXPECT_EQ(ComDeviceFor("COM3"), tree.root + "/dev/ttyUSB0");
    EXPECT_EQ(ComDeviceFor("COM4"), tree.root + "/dev/ttyUSB1");
}

TEST_F(Ports, WhenEveryNumberIsGivenTheLongestUnusedIsTakenOver)
{
    SerialScan scan;
    const auto adapter = [](const std::string& name, const std::string& id) {
        SerialDevice d;
        d.name = name;
        d.device = "/dev/" + name;
        d.path = "/fake/dev/" + name;
        d.kind = SerialDevice::Kind::UsbAdapter;
        d.byId = id;
        return d;
    };
    // Nine remembered, oldest first: id5 (COM5) is the oldest; id1 is here.
    std::vector<ComMemory> memory;
    for (int n : {5, 2, 1, 3, 4, 6, 7, 8, 9}) memory.push_back({n, "id" + std::to_string(n)});
    scan.devices = {adapter("ttyUSB0", "id1"), adapter("ttyUSB1", "new")};
    const ComAssignment a = AssignComNumbers(scan, {}, {}, memory, "/fake/");
    EXPECT_EQ(a.entries[0].device, "/dev/ttyUSB0");
    EXPECT_EQ(a.entries[4].device, "/dev/ttyUSB1");
    EXPECT_TRUE(a.memoryChanged);
    ASSERT_EQ(a.memory.size(), 9u);
    EXPECT_EQ(a.memory.front().key, "id2");
    EXPECT_EQ(a.memory.back().key, "new");
    EXPECT_EQ(a.memory.back().number, 5);

    // All nine here and a tenth: it gets none, and the listing says so.
    scan.devices.clear();
    for (int n = 1; n <= 9; ++n) scan.devices.push_back(adapter("ttyUSB" + std::to_string(n), "id" + std::to_string(n)));
    scan.devices.push_back(adapter("ttyUSB10", "tenth"));
    const ComAssignment full = AssignComNumbers(scan, {}, {}, memory, "/fake/");
    EXPECT_FALSE(full.memoryChanged);
    ASSERT_EQ(full.unnumbered.size(), 1u);
    EXPECT_EQ(PortsListing(full).back(),
              "-     /dev/ttyUSB10 \xE2\x80\x93 USB-Seriell-Adapter (keine COM-Nummer frei)");
}

TEST_F(Ports, MemoryFileIsReadWithCareAndReplacedWhole)
{
    std::string damaged = "# comment\nCOM3 good-one\r\nCOM0 zero\nCOM3 same-number\nCOM4 good-one\n"
                          "COM5\nCOM6  leading-blank\nCOMX x\ngarbage \x01\x02\nCOM7 ok\x7f\n"
                          "COM8 " + std::string(300, 'k') + "\nCOM9 last";
    damaged += std::string(20000, '\n') + "COM1 beyond-the-limit\n";
    tree.File("config/korvano/com-numbers", damaged);
    const std::vector<ComMemory> memory = ReadComMemory(tree.MemoryFile());
    std::string read;
    for (const ComMemory& m : memory) read += "COM" + std::to_string(m.number) + " " + m.key + "\n";
    EXPECT_EQ(read, "COM3 good-one\nCOM9 last\n");

    ASSERT_TRUE(WriteComMemory(tree.MemoryFile(), {{2, "b"}, {1, "a"}}));
    EXPECT_EQ(Memory(), "COM2 b\nCOM1 a\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("config/korvano"))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);  // no temporary file left

    // Where it cannot be written, the numbers hold for the run all the same.
    tree.File("blocked", "a file where a folder would be");
    setenv("XDG_CONFIG_HOME", tree.Path("blocked").c_str(), 1);
    EXPECT_FALSE(WriteComMemory(ComMemoryFile(), {{1, "a"}}));
    tree.AddUsb("ttyUSB0", kFtdi);
    EXPECT_EQ(ComDeviceFor("COM1"), tree.root + "/dev/ttyUSB0");
    tree.Unplug("ttyUSB0");
    tree.AddUsb("ttyUSB1", kCh340);
    EXPECT_EQ(ComDeviceFor("COM1"), "");  // still the FTDI's
    EXPECT_EQ(ComDeviceFor("COM2"), tree.root + "/dev/ttyUSB1");
}

// Nothing planted in the tree holds the menu up or ends the program: FIFOs
// for attributes, the console list and the memory are read as nothing, a
// link loop or a folder without rights means no port, and the memory is
// replaced whole, never written through a planted link or a guessed
// temporary name.
TEST_F(Ports, NothingPlantedBlocksAbortsOrIsWrittenThrough)
{
    tree.AddBuiltIn("ttyS1", 4);
    tree.AddUsb("ttyUSB0", kFtdi);
    const auto fifo = [&](const std::string& relative) {
        std::filesystem::remove(tree.Path(relative));
        std::filesystem::create_directories(std::filesystem::path(tree.Path(relative)).parent_path());
        ASSERT_EQ(mkfifo(tree.Path(relative).c_str(), 0600), 0);
    };
    fifo("sys/devices/platform/serial8250/tty/ttyS1/type");
    fifo("sys/class/tty/console/active");
    fifo("config/korvano/com-numbers");
    const std::vector<SerialDevice> found = ListSerialDevices(tree.root + "/");
    EXPECT_EQ(Summary(found), "ttyUSB0 usb [FTDI|FT232R USB UART|A50285BI|usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0] FT232R USB UART\n");
    EXPECT_TRUE(ReadComMemory(tree.MemoryFile()).empty());

    // The memory through a planted link: the link is replaced, the target kept.
    std::filesystem::remove(tree.MemoryFile());
    tree.File("bashrc", "kept\n");
    std::filesystem::create_symlink(tree.Path("bashrc"), tree.MemoryFile());
    const std::string guessed = tree.MemoryFile() + ".tmp" + std::to_string(getpid());
    std::filesystem::create_symlink(tree.Path("bashrc"), guessed);
    ASSERT_TRUE(WriteComMemory(tree.MemoryFile(), {{3, "a"}}));
    std::ifstream in(tree.Path("bashrc"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept\n");
    EXPECT_FALSE(std::filesystem::is_symlink(tree.MemoryFile()));
    EXPECT_EQ(Memory(), "COM3 a\n");

    // A link loop where sys should be: no port, no exception.
    std::filesystem::remove_all(tree.Path("sys"));
    std::filesystem::create_symlink("sys", tree.Path("sys"));
    EXPECT_TRUE(ListSerialDevices(tree.root + "/").empty());
    EXPECT_EQ(ComDeviceFor("COM3"), "");
}

}  // namespace
