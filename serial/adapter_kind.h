// What stands between the PC and the board: the PC's own UART, or a USB
// serial adapter named by its Linux driver. On an adapter each line change
// and each modem-status request is a USB control transfer (about 1 ms);
// ftdi_sio and cp210x ask the device for CTS at each read (fresh), ch341
// and pl2303 answer from the device's last interrupt report (polled every
// 1 ms, holding what the device had ready at the poll before: up to two
// intervals old).
#pragma once

#include <string>

enum class AdapterKind { Native, Ftdi, Cp210x, Ch340, Pl2303, Cdc, Unknown };

// "native", "ftdi", "cp210x", "ch340", "pl2303", "unknown".
const char* AdapterName(AdapterKind kind);
// The kind of one of those names; false for any other text.
bool AdapterFromName(const std::string& name, AdapterKind& kind);
// The kind behind a Linux tty driver's name (the link target of
// /sys/class/tty/NAME/device/driver): ftdi_sio, cp210x, ch341, pl2303, an
// on-board UART (serial8250, serial, 8250*); Unknown for any other.
AdapterKind AdapterFromDriver(const std::string& driver);
// Whether CTS is answered from the last interrupt report instead of a
// fresh request (ch341, pl2303).
bool AdapterStaleCts(AdapterKind kind);
// How often such an adapter reports its modem status (its interrupt
// endpoint's interval on a full-speed bus).
constexpr double kAdapterReportMs = 1.0;
