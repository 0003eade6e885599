// Which device each of COM1 to COM9 stands for.
//
// The rule, in this order:
//   1. KORVANO_COMn, when set, decides COMn: "virtual" is the virtual board,
//      anything else a device path used as given.
//   2. A built-in port /dev/ttyS(n-1) whose UART sysfs shows is COMn, for
//      n = 1 to 9, as always; such a number is never given to anything
//      else. When that port is the system console, COMn stays empty.
//   3. Every other port (USB adapters, other built-in ports) keeps the number
//      it was given before, remembered by its /dev/serial/by-id name, or by
//      its kernel name ("tty:ttyUSB0") when it has none. A new one gets the
//      lowest number that is free and remembered for no other port; when
//      none is left, the number of the port that was given its number
//      longest ago and is not plugged in now is taken over.
// A remembered number held by KORVANO_COMn or by a built-in port that
// appeared later: the adapter gets the lowest free number, kept for it
// only when a built-in port took the old one (a variable is temporary).
//
// On Windows the same rule holds with the system's own numbers: COM1 to
// COM9 are what they are (as the built-in ports above), and COM10 and
// above (Windows numbers each new adapter anew) get free numbers, remembered
// by their device instance ID (windows_devices.h).
//
// The memory is a small text file, one "COMn name" line per port, oldest
// first: $XDG_CONFIG_HOME/korvano/com-numbers, else
// $HOME/.config/korvano/com-numbers; on Windows %APPDATA%\korvano\com-numbers.
// It is replaced atomically and only when a number is given anew; when it
// cannot be written the numbers still hold for the run.
#pragma once

#include "serial/port_discovery.h"

#include <array>
#include <string>
#include <vector>

struct ComEntry {
    enum class Source {
        None,      // nothing behind the number
        Console,   // the built-in port is the system console: never opened
        Virtual,   // KORVANO_COMn=virtual
        Variable,  // KORVANO_COMn names a device
        BuiltIn,
        Adapter,   // a USB adapter or another port with a remembered number
    };
    int number = 0;             // 1..9
    Source source = Source::None;
    std::string device;         // "/dev/ttyUSB0" ("COM11" on Windows) as the user names it
    std::string path;           // what is opened; "" for None and Console
    std::string description;    // "FT232R USB UART", "USB-SERIAL CH340 (COM11)"
    bool present = false;       // something is there to open now
};

// One remembered number: oldest first.
struct ComMemory {
    int number = 0;
    std::string key;  // by-id name, or "tty:" + kernel name
};

struct ComAssignment {
    std::array<ComEntry, 9> entries;
    std::vector<SerialDevice> unnumbered;  // found, but every number is taken
    std::vector<ComMemory> memory;         // to keep for the next run
    bool memoryChanged = false;
};

// The rule above over what was found. overrides[n-1] is KORVANO_COMn's
// value ("" when unset); overridePresent[n-1] whether that path exists.
ComAssignment AssignComNumbers(const SerialScan& scan, const std::array<std::string, 9>& overrides,
                               const std::array<bool, 9>& overridePresent,
                               const std::vector<ComMemory>& memory, const std::string& root);

// Whether the value of a KORVANO_COMn names the found device by its path
// below root (one file per platform; none on Windows, where a variable
// names a port by its COM name).
bool VariableNamesDevice(const std::string& value, const SerialDevice& device, const std::string& root);

// The key a port is remembered by.
std::string ComMemoryKey(const SerialDevice& device);

// The memory file's path, "" when neither XDG_CONFIG_HOME nor HOME is set
// (on Windows: when there is no %APPDATA%).
std::string ComMemoryFile();
// Reads a memory file; lines that do not parse are skipped, at most nine
// numbers are kept (the first line for a number or a name wins).
std::vector<ComMemory> ReadComMemory(const std::string& file);
// Replaces the file atomically (temporary file, then rename). False when
// it could not be written; the old file is then unchanged.
bool WriteComMemory(const std::string& file, const std::vector<ComMemory>& memory);

// AssignComNumbers with the memory file: read before, written back when it
// changed (a memory that cannot be written is kept for the rest of the run).
ComAssignment AssignWithMemory(const SerialScan& scan, const std::array<std::string, 9>& overrides,
                               const std::array<bool, 9>& overridePresent, const std::string& root);

// The whole look: scans below SysRoot() (on Windows: the ports the system
// lists), reads the environment and the memory, applies the rule, and
// writes the memory back when it changed.
ComAssignment ListComPorts();

// The entry of COM n (1..9): as ListComPorts gives it, without looking at
// sysfs when KORVANO_COMn is "virtual".
ComEntry ComEntryFor(int n);

// Whether a --port value names a device by its path rather than as COM1
// to COM9: "/dev/ttyUSB0" on Linux; "\\.\COM12", and COM10 and above,
// on Windows.
bool IsDevicePath(const std::string& name);

// The COM number (1..9) whose device is path (a device node or a link to
// one, e.g. in /dev/serial/by-id, read below SysRoot()), 0 when none.
int ComNumberForPath(const ComAssignment& ports, const std::string& path);
