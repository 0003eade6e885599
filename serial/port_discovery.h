// Finding the machine's serial devices: USB adapters and built-in UARTs,
// from sysfs and /dev alone. Nothing here opens a device: every fact comes
// from file names, symbolic links and small attribute files.
//
// All paths are read below a root folder, "/" unless KORVANO_SYSROOT names
// another one, so that tests lay out a fake sysfs and /dev tree.
#pragma once

#include <string>
#include <vector>

struct SerialDevice {
    enum class Kind { UsbAdapter, BuiltIn };

    std::string name;          // "ttyUSB0"
    std::string device;        // "/dev/ttyUSB0", as the user names it
    std::string path;          // the same below the root: what is opened
    Kind kind = Kind::BuiltIn;
    std::string manufacturer;  // USB string descriptors, where given
    std::string product;
    std::string serial;
    std::string byId;          // name in /dev/serial/by-id, "" when none
    int uartType = 0;          // a built-in port's 8250 type (4 = 16550A)
    // Windows: the system's COM number (COM1 to COM9 keep theirs) and the
    // device instance ID the port is remembered by; 0 and "" on Linux.
    int comNumber = 0;
    std::string stableId;
};

// The root below which sysfs and /dev are read: KORVANO_SYSROOT or "/",
// always ending in "/".
std::string SysRoot();

// What a look below root finds: the serial devices, sorted by kind
// (built-in first) and then by name with numbers in order (ttyUSB2 before
// ttyUSB10), and apart from them the system consoles
// (sys/class/tty/console/active) that would otherwise count as devices.
// Found are ttyUSB* and ttyACM* with hardware behind them and other ports
// whose sysfs "type" names a real UART (an 8250 port of type 0 is no port),
// each only with its node in dev/.
struct SerialScan {
    std::vector<SerialDevice> devices;
    std::vector<SerialDevice> consoles;  // never to be offered or opened
};
SerialScan ScanSerialDevices(const std::string& root);

// The devices alone.
std::vector<SerialDevice> ListSerialDevices(const std::string& root);

// What a device is, in a few words: the product ("FT232R USB UART"), else
// "USB-Seriell-Adapter"; for a built-in port "eingebaute Schnittstelle"
// and its UART ("16550A"). Two adapters with the same product are told
// apart by their serial numbers. A port Windows lists: its friendly name,
// else its COM name.
std::string DescribeDevice(const SerialDevice& device, const std::vector<SerialDevice>& all);

// Text read from sysfs made safe to show and print: the first line, at most
// 64 characters, every byte outside printable ASCII replaced by '?'.
std::string CleanSysfsText(const std::string& raw);
