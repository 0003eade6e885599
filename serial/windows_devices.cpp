/*
 * Turns records of Windows COM ports into adapter kinds, user notes and a sorted scan, without
 * touching a device. ComPortNumber is the common key: lookup, note and scan all compare or rebuild
 * port names through the number it returns, and 0 means the record is passed over.
 * AdapterFromWindowsDevice supplies the kind on which both the note and the scan depend.
 */
#include "serial/windows_devices.h"

#include "serial/usb_latency.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The four hex digits after "VID_" in a hardware ID, upper case; "" when none.
std::string VendorOf(const std::string& hardwareId)
{
    const std::string id = Upper(hardwareId);
    const std::size_t at = id.find("VID_");
    // "VID_" and its four digits take 8 characters; a shorter rest counts as no vendor.
    if (at == std::string::npos || id.size() < at + 8) return {};
    const std::string vid = id.substr(at + 4, 4);
    return std::all_of(vid.begin(), vid.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })
               ? vid
               : std::string();
}

}  // namespace

int ComPortNumber(const std::string& name)
{
    std::string s = Upper(name);
    if (s.rfind("\\\\.\\", 0) == 0) s = s.substr(4);
    // Four to six characters leave one to three digits after COM. A leading zero is refused, so
    // COM0 and COM03 both give 0.
    if (s.size() < 4 || s.size() > 6 || s.compare(0, 3, "COM") != 0 || s[3] == '0') return 0;
    int n = 0;
    for (std::size_t i = 3; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
        n = n * 10 + (s[i] - '0');
    }
    // Three digits can reach 999; numbers above 255 count as no port.
    return n <= 255 ? n : 0;
}

AdapterKind AdapterFromWindowsDevice(const WindowsComDevice& device)
{
    if (device.instanceId.empty()) return AdapterKind::Unknown;
    const std::string service = Upper(device.service);
    // The driver decides how the lines behave: a WCH or other chip on usbser
    // is a CDC device.
    if (service == "USBSER") return AdapterKind::Cdc;
    const std::string vid = VendorOf(device.hardwareId);
    if (vid == "0403") return AdapterKind::Ftdi;
    if (vid == "1A86") return AdapterKind::Ch340;
    if (vid == "067B") return AdapterKind::Pl2303;
    if (vid == "10C4") return AdapterKind::Cp210x;
    // Service SERIAL alone is not enough: with a vendor ID not matched above, the device stays
    // Unknown.
    if (vid.empty() && service == "SERIAL") return AdapterKind::Native;
    return AdapterKind::Unknown;
}

std::string WindowsPortNote(const WindowsComDevice& device)
{
    const int n = ComPortNumber(device.portName);
    // The -1 of a device without a timer also falls under <= 1 and gives no note.
    if (!n || AdapterFromWindowsDevice(device) != AdapterKind::Ftdi || device.latencyMs <= 1) return {};
    return WindowsLatencyNote("COM" + std::to_string(n), device.latencyMs);
}

// Matches by number, so "\\.\com3" finds "COM3". The result points into devices and holds only
// while that vector lives unchanged.
const WindowsComDevice* FindWindowsComDevice(const std::vector<WindowsComDevice>& devices, const std::string& port)
{
    const int n = ComPortNumber(port);
    if (!n) return nullptr;
    for (const WindowsComDevice& d : devices)
        if (ComPortNumber(d.portName) == n) return &d;
    return nullptr;
}

SerialScan ScanFromWindowsDevices(const std::vector<WindowsComDevice>& devices)
{
    SerialScan scan;
    for (const WindowsComDevice& w : devices) {
        const int n = ComPortNumber(w.portName);
        if (!n) continue;
        // The first record of a number wins; later ones are dropped, which leaves the numbers
        // unique for the sort below.
        const bool twice = std::any_of(scan.devices.begin(), scan.devices.end(),
                                       [&](const SerialDevice& d) { return d.comNumber == n; });
        if (twice) continue;
        SerialDevice d;
        d.name = d.device = "COM" + std::to_string(n);
        d.path = "\\\\.\\" + d.name;
        d.comNumber = n;
        // Unknown counts as a USB adapter too; only Native becomes built-in.
        d.kind = AdapterFromWindowsDevice(w) == AdapterKind::Native ? SerialDevice::Kind::BuiltIn
                                                                   : SerialDevice::Kind::UsbAdapter;
        d.product = w.friendlyName.empty() ? "serielle Schnittstelle" : w.friendlyName;
        d.stableId = w.instanceId.empty() ? "port:" + d.name : w.instanceId;
        scan.devices.push_back(std::move(d));
    }
    std::sort(scan.devices.begin(), scan.devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.comNumber < b.comNumber; });
    return scan;
}
