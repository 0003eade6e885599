// A USB adapter's driver and an FTDI adapter's latency timer, from sysfs
// below a root folder (port_discovery.h: SysRoot); on Windows the timer
// comes from the device's registry key (windows_devices.h). An FTDI chip holds the
// bytes it receives until its latency timer runs out (16 ms by default) or
// 62 bytes wait: while a tool holds such a port, the timer is set to 1 ms
// where the file may be written, and put back when the port closes (on
// Windows it is only read: the driver takes a new value at the next plug-in).
#pragma once

#include "serial/adapter_kind.h"

#include <string>

// The driver's name of a tty ("ftdi_sio"): the link target of
// sys/class/tty/NAME/device/driver below root; "" when there is none.
std::string TtyDriver(const std::string& root, const std::string& ttyName);
// The tty's name ("ttyUSB0") of a device path, links followed
// (/dev/serial/by-id/... too).
std::string TtyNameOf(const std::string& device);

struct LatencyChange {
    std::string path;       // the latency_timer file; "" when the tty has none
    int previous = 0;       // its value before, in ms
    bool lowered = false;   // written: to be put back
    bool locked = false;    // above 1 ms and not writable
};
// Sets the tty's latency_timer to 1 ms where it is higher. The file is
// written only when it is a plain file (never through a link).
LatencyChange LowerLatency(const std::string& root, const std::string& ttyName);
// Puts back what LowerLatency changed.
void RestoreLatency(const LatencyChange& change);

// What the tools say once when the timer stays high: the pieces in this
// order with the port's name and the timer's ms after the first two (the
// command line gives each piece in the user's language). The third piece
// ends the note on Linux, the fourth on Windows, where the timer is set in
// the Device Manager (the driver reads it when the adapter is plugged in).
inline constexpr const char* kLatencyNotePieces[] = {
    "the FTDI adapter ",
    " delivers received bytes only every ",
    (" ms (its latency_timer may not be changed): uploads and the terminal are slower. To allow it, add the udev "
     "rule from the README (USB adapters) and plug the adapter in again"),
    (" ms: uploads and the terminal are slower. Set it to 1 ms: Device Manager \u2192 Ports \u2192 Properties "
     "\u2192 Port Settings \u2192 Advanced \u2192 Latency Timer (msec) = 1"),
};
std::string LatencyNote(const std::string& ttyName, int latencyMs);
std::string WindowsLatencyNote(const std::string& portName, int latencyMs);
