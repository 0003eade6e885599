// The platform's real serial port, chosen by the build: a POSIX terminal
// device (posix_port.cpp) or a Windows communications device
// (win32_port.cpp).
#pragma once

#include "serial/port_backend.h"

// Null with error set when the device cannot be opened as the kit's port.
std::unique_ptr<PortBackend> OpenSystemPort(const std::string& device, OpenError& error);
