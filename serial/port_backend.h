// The device seam of the serial line unit: what is behind the port. The
// real one is the POSIX tty; tests and the virtual board put their own in.
#pragma once

#include "serial/adapter_kind.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The outcome of one operation on the device: 0 when it succeeded, else the
// OS's error number that made it fail (EIO when the device gave none).
using PortStatus = int;

// One open serial device. Every call is one operation on the device; a call
// that fails returns its error number and the unit notes it.
class PortBackend {
public:
    virtual ~PortBackend() = default;

    // Raw 8N1, no flow control, at the given rate. EINVAL when the rate is
    // refused; the device then keeps the settings it had.
    [[nodiscard]] virtual PortStatus Configure(long baud) = 0;
    // Read waits at most readMs for one byte, write at most writeMs.
    virtual void SetTimeouts(int readMs, int writeMs) = 0;
    // ETIMEDOUT when the byte was not handed over within the write time.
    [[nodiscard]] virtual PortStatus Write(std::uint8_t value) = 0;
    // byte: the byte, or -1 when none came within the read time-out.
    [[nodiscard]] virtual PortStatus Read(int& byte) = 0;
    [[nodiscard]] virtual PortStatus Purge() = 0;   // transmit queue first, then receive
    [[nodiscard]] virtual PortStatus InQueue(int& count) = 0;   // bytes waiting
    [[nodiscard]] virtual PortStatus SetDtr(bool on) = 0;
    [[nodiscard]] virtual PortStatus SetRts(bool on) = 0;
    [[nodiscard]] virtual PortStatus SetBreak(bool on) = 0;
    [[nodiscard]] virtual PortStatus GetCts(bool& on) = 0;
    // Why the last failing call failed, when the device knows more than
    // its error number; empty otherwise.
    virtual std::string FaultReason() const { return {}; }
    // What is behind the port, as far as the backend knows (the ISP link
    // times its clock by it): the PC's own UART unless it knows better.
    virtual AdapterKind Adapter() const { return AdapterKind::Native; }
    // Something the user should be told once about this port (an FTDI
    // adapter whose latency timer could not be lowered); empty otherwise.
    virtual std::string OpenNote() const { return {}; }
};

// Why an open failed: the reason with the device name ("/dev/ttyS3: No such
// file or directory"), and the OS's error number: errno, on Windows
// GetLastError()'s code (serial/port_problem.h reads either); 0 when the OS
// did not refuse (not a terminal, the system console, no board). EBUSY
// (Linux) or a refused access (Windows): another program holds the port or
// the board.
struct OpenError {
    std::string text;
    int code = 0;
};

// Opens a device by its resolved name ("/dev/ttyUSB0", "virtual").
// Returns null and fills error when it cannot.
using PortOpener =
    std::function<std::unique_ptr<PortBackend>(const std::string& device, OpenError& error)>;
