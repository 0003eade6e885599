/*
 * Walks sys/class/tty below a root folder and turns each tty with hardware behind it into a
 * SerialDevice, keeping system consoles in a list of their own. ScanSerialDevices wraps ScanTree
 * so that an exception becomes an empty result. ScanTree first collects the console names and
 * by-id links, then fills in one device per entry from small sysfs attributes and sorts both
 * lists. Attribute text passes through CleanSysfsText before it lands in a device. No state is
 * kept between calls, so each scan reflects the tree as it is then.
 */
#include "serial/port_discovery.h"

#include "files/file_layer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// A small sysfs attribute, at most 4 KB, through the file layer: a FIFO or
// device planted there never blocks, a link is not followed. "" when it
// cannot be read.
std::string ReadAttribute(const fs::path& file)
{
    std::string text;
    FileError error;
    return ReadSmallFile(file.string(), 4096, text, error) ? text : std::string();
}

// Accepts only 1 to 32 ASCII letters and digits, so a name that passes holds no slash or dot and
// can be joined into sysfs and dev paths without leaving their folders.
bool IsPlainName(const std::string& name)
{
    if (name.empty() || name.size() > 32) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool StartsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

// "ttyUSB10" -> ("ttyUSB", 10), for ordering by number.
std::pair<std::string, long> SplitNumber(const std::string& name)
{
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    // No digits or more than nine give -1, which sorts before every numbered name; nine digits
    // still fit a 32-bit long.
    const std::string tail = name.substr(digits);
    const long number = tail.empty() || tail.size() > 9 ? -1 : std::strtol(tail.c_str(), nullptr, 10);
    return {name.substr(0, digits), number};
}

// The USB device (the folder with idVendor) at or above a tty's device
// folder: the interface's parent for ttyUSB and ttyACM alike.
fs::path UsbDeviceOf(const fs::path& deviceDir, const fs::path& sysDir)
{
    // Climbs at most four folders. A ttyUSB typically starts one level deeper than a ttyACM: from
    // 1-1/1-1:1.0/ttyUSB0 the third look, at 1-1, finds idVendor. It gives up below sysDir or at
    // the file system root, and an empty deviceDir gives an empty result at once.
    fs::path dir = deviceDir;
    for (int up = 0; up < 4 && !dir.empty(); ++up) {
        std::error_code ec;
        if (fs::exists(dir / "idVendor", ec)) return dir;
        const fs::path parent = dir.parent_path();
        if (parent == dir || parent == sysDir) break;
        dir = parent;
    }
    return {};
}

// by-id link name for each tty name it points to (the first name in order).
std::map<std::string, std::string> ByIdNames(const fs::path& byIdDir)
{
    std::map<std::string, std::string> names;
    std::error_code ec;
    std::vector<std::string> links;
    for (fs::directory_iterator it(byIdDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec)) links.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the choice repeatable when several links lead
    // to one tty, since emplace below keeps the first and ignores later ones.
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        const fs::path target = fs::read_symlink(byIdDir / link, ec);
        if (ec) continue;
        // Only the last part of the link's target counts: "../../ttyUSB0" is filed under
        // "ttyUSB0", the key ScanTree looks up.
        names.emplace(target.filename().string(), CleanSysfsText(link));
    }
    return names;
}

std::set<std::string> ConsoleNames(const fs::path& root)
{
    // The attribute holds names separated by blanks, such as "tty0 ttyS0". When it cannot be read
    // the set is empty and no port is set apart as a console.
    std::istringstream words(ReadAttribute(root / "sys/class/tty/console/active"));
    std::set<std::string> names;
    std::string name;
    while (words >> name) names.insert(name);
    return names;
}

std::string UartName(int type)
{
    switch (type) {
    case 1: return "8250";
    case 2: return "16450";
    case 3: return "16550";
    case 4: return "16550A";
    case 8: return "16750";
    default: return "UART Typ " + std::to_string(type);
    }
}

}  // namespace

namespace {
// Declared ahead because ScanSerialDevices calls it before its definition below.
SerialScan ScanTree(const std::string& rootText);
}

std::string SysRoot()
{
    const char* root = std::getenv("KORVANO_SYSROOT");
    // An empty variable counts as unset, so r has at least one character when back() is called.
    std::string r = root && *root ? root : "/";
    if (r.back() != '/') r += '/';
    return r;
}

std::string CleanSysfsText(const std::string& raw)
{
    std::string text = raw.substr(0, raw.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    if (text.size() > 64) text.resize(64);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return text;
}

SerialScan ScanSerialDevices(const std::string& rootText)
{
    // A tree that cannot be read (a link loop, a folder without rights)
    // holds no port: discovery never ends the program.
    try {
        return ScanTree(rootText);
    } catch (const std::exception&) {
        // Devices found before the exception are dropped too; the caller gets either a whole scan
        // or an empty one.
        return {};
    }
}

namespace {

SerialScan ScanTree(const std::string& rootText)
{
    const fs::path root(rootText);
    const fs::path classDir = root / "sys/class/tty";
    std::error_code canon;
    // UsbDeviceOf compares this with parents of a canonical path, so symbolic links in the root
    // must be resolved here as well, or its stop at sysDir would not match. The lexical form is
    // the fallback when resolving fails.
    fs::path sysDir = fs::weakly_canonical(root / "sys", canon);
    if (canon) sysDir = (root / "sys").lexically_normal();
    const std::set<std::string> consoles = ConsoleNames(root);
    const std::map<std::string, std::string> byId = ByIdNames(root / "dev/serial/by-id");

    SerialScan scan;
    std::error_code ec;
    for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // tty, tty0 .. tty63: the virtual consoles, never hardware.
        if (!IsPlainName(name) || name.find_first_not_of("0123456789", 3) == std::string::npos ||
            !StartsWith(name, "tty"))
            continue;
        // A separate error code for the checks on one entry: a failure there must not end the
        // loop, which stops when ec is set.
        std::error_code e;
        const fs::path link = classDir / name / "device";
        if (!fs::exists(link, e)) continue;  // no hardware behind it
        if (!fs::exists(root / "dev" / name, e)) continue;

        SerialDevice d;
        d.name = name;
        d.device = "/dev/" + name;
        d.path = (root / "dev" / name).string();
        if (StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM")) {
            d.kind = SerialDevice::Kind::UsbAdapter;
            // The class entry's "device" is a link; resolving it gives the real folder, whose
            // parents lead to the USB device. If that fails the path is empty and the adapter is
            // still listed, only without its descriptor texts.
            const fs::path usb = UsbDeviceOf(fs::canonical(link, e), sysDir);
            if (!usb.empty()) {
                d.manufacturer = CleanSysfsText(ReadAttribute(usb / "manufacturer"));
                d.product = CleanSysfsText(ReadAttribute(usb / "product"));
                d.serial = CleanSysfsText(ReadAttribute(usb / "serial"));
            }
        } else {
            // A built-in port counts only where its UART was found.
            const std::string type = CleanSysfsText(ReadAttribute(classDir / name / "type"));
            // Only one to four digits pass, which keeps atoi within int; a missing attribute reads
            // as "" and drops the port.
            if (type.empty() || type.size() > 4 ||
                type.find_first_not_of("0123456789") != std::string::npos)
                continue;
            d.uartType = std::atoi(type.c_str());
            if (d.uartType == 0) continue;
            d.kind = SerialDevice::Kind::BuiltIn;
        }
        // The by-id name is optional: without a link byId stays empty and the device is listed all
        // the same.
        if (const auto id = byId.find(name); id != byId.end()) d.byId = id->second;
        (consoles.count(name) ? scan.consoles : scan.devices).push_back(std::move(d));
    }
    // Compares first by kind, where false sorts before true and so puts built-in ports ahead, then
    // by name stem, then by number: ttyUSB2 comes before ttyUSB10, which plain text order would
    // reverse.
    const auto order = [](const SerialDevice& a, const SerialDevice& b) {
        const auto ka = std::make_tuple(a.kind != SerialDevice::Kind::BuiltIn, SplitNumber(a.name));
        const auto kb = std::make_tuple(b.kind != SerialDevice::Kind::BuiltIn, SplitNumber(b.name));
        return ka < kb;
    };
    std::sort(scan.devices.begin(), scan.devices.end(), order);
    std::sort(scan.consoles.begin(), scan.consoles.end(), order);
    return scan;
}

}  // namespace

std::vector<SerialDevice> ListSerialDevices(const std::string& root)
{
    return ScanSerialDevices(root).devices;
}

std::string DescribeDevice(const SerialDevice& device, const std::vector<SerialDevice>& all)
{
    // A port Windows lists (windows_devices.h) by its friendly name.
    if (device.comNumber) return device.product.empty() ? device.name : device.product;
    if (device.kind == SerialDevice::Kind::BuiltIn)
        return "eingebaute Schnittstelle (" + UartName(device.uartType) + ")";
    std::string text = device.product.empty() ? "USB-Seriell-Adapter" : device.product;
    // The count includes the device itself when it is in all, hence more than one. Adapters
    // without a product name match each other too, and the serial number is added only when there
    // is one: "FT232R USB UART (Nr. A1)".
    const bool twin = std::count_if(all.begin(), all.end(), [&](const SerialDevice& other) {
                          return other.kind == device.kind && other.product == device.product;
                      }) > 1;
    if (twin && !device.serial.empty()) text += " (Nr. " + device.serial + ")";
    return text;
}
