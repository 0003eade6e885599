// The real port: a POSIX terminal device, opened exclusively, raw 8N1.
#pragma once

#include "serial/port_backend.h"

// Null with error set ("/dev/ttyS3: No such file or directory", ENOENT) when the
// path cannot be opened, is not a terminal, is in use, or is the system
// console.
std::unique_ptr<PortBackend> OpenPosixPort(const std::string& device, OpenError& error);

// The termios speed for a baud rate; false when the system has none.
bool PosixSpeedFor(long baud, unsigned& speed);

// Whether device is one of the consoles named in activeList (the content
// of /sys/class/tty/console/active, e.g. "ttyS0 tty0"), compared by device
// number; only stat() is used, nothing is opened.
bool IsConsoleDevice(const std::string& device, const std::string& activeList);
