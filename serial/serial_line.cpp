#include "serial/serial_line.h"

#include "serial/com_ports.h"
#include "serial/posix_port.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// ComHandle: null at start and after CloseCom; "invalid" after a failed
// open. Both leave every operation without effect.
std::unique_ptr<PortBackend> port;
bool fault = false;
std::string faultReason;
std::string lastError;
int lastErrno = 0;

PortOpener opener;          // empty: the POSIX tty
PortOpener virtualOpener;   // registered by the virtual board
Clock* activeClock = nullptr;    // null: the real clock

double msPerTick = 0.000838;
std::int64_t startCount = 0;

void SetFault()
{
    if (!fault && port) faultReason = port->FaultReason();
    fault = true;
}

void Note(bool ok)
{
    if (!ok) SetFault();
}

// The baud rate of a mode text "COMn:rate,N,8,1"; 0 when it does not parse
// as that form.
long ModeBaud(const std::string& mode)
{
    const auto colon = mode.find(':');
    if (colon == std::string::npos) return 0;
    const auto comma = mode.find(',', colon);
    if (comma == std::string::npos || mode.substr(comma) != ",N,8,1") return 0;
    const std::string rate = mode.substr(colon + 1, comma - colon - 1);
    if (rate.empty() || rate.size() > 9) return 0;
    long baud = 0;
    for (char c : rate) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        baud = baud * 10 + (c - '0');
    }
    return baud;
}

}  // namespace

int ComNumber(const std::string& portName)
{
    if (portName.size() != 4) return 0;
    if (!(std::toupper(static_cast<unsigned char>(portName[0])) == 'C' &&
          std::toupper(static_cast<unsigned char>(portName[1])) == 'O' &&
          std::toupper(static_cast<unsigned char>(portName[2])) == 'M'))
        return 0;
    const char digit = portName[3];
    return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

std::string ComDeviceFor(const std::string& portName)
{
    const int n = ComNumber(portName);
    return n ? ComEntryFor(n).path : std::string();
}

int OpenCom(const std::string& mode)
{
    port.reset();
    lastError.clear();
    lastErrno = 0;
    const std::string name = mode.substr(0, 4);
    const int n = ComNumber(name);
    // Looked up afresh: the device may have gone or come since the menu showed it.
    const ComEntry entry = n ? ComEntryFor(n) : ComEntry{};
    const std::string& device = entry.path;
    if (n == 0) {
        lastError = name + ": no such port";
    } else if (entry.source == ComEntry::Source::Console) {
        lastError = name + ": " + entry.device + " is the system console, never opened";
    } else if (device.empty()) {
        lastError = name + ": no serial device has this number";
    } else if (device == "virtual") {
        if (virtualOpener)
            port = virtualOpener(device, lastError);
        else
            lastError = name + ": the virtual board is not available";
    } else {
        errno = 0;
        port = opener ? opener(device, lastError) : OpenPosixPort(device, lastError);
        if (!port) lastErrno = errno;
    }
    int result = 0;
    if (port) {
        const long baud = ModeBaud(mode);
        result = baud > 0 && port->Configure(baud) ? 1 : 0;
        if (!result) lastError = name + ": baud rate refused";
    }
    SetTimeouts(10);
    return result;
}

void SetTimeouts(int ms)
{
    if (port) port->SetTimeouts(ms + 1, ms + 10);
}

void CloseCom() { port.reset(); }

void SendByte(int value)
{
    if (port) Note(port->Write(static_cast<std::uint8_t>(value)));
}

int ReadByte()
{
    if (!port) return -1;
    const int b = port->Read();
    if (b == -2) {
        SetFault();
        return -1;
    }
    return b;
}

void ClearBuffer()
{
    if (port) Note(port->Purge());
}

int InBufferCount()
{
    if (!port) return 0;
    const int n = port->InQueue();
    if (n < 0) {
        SetFault();
        return 0;
    }
    return n;
}

void SetDtr(int on)
{
    if (port) Note(port->SetDtr(on != 0));
}

void SetRts(int on)
{
    if (port) Note(port->SetRts(on != 0));
}

void SetTxd(int on)
{
    if (port) Note(port->SetBreak(on != 0));
}

int GetCts()
{
    if (!port) return 0;
    const int cts = port->GetCts();
    if (cts < 0) {
        SetFault();
        return 0;
    }
    return cts;
}

void TimeInit()
{
    Clock& c = CurrentClock();
    msPerTick = 1000.0 / static_cast<double>(c.Frequency());
    startCount = c.Ticks();
}

double TimeRead()
{
    return static_cast<double>(CurrentClock().Ticks() - startCount) * msPerTick;
}

void Delay(double ms)
{
    // The loop of "until TimeRead >= start + ms", counted in whole ticks so
    // that float noise never adds a tick on a virtual clock.
    // The tick length comes from the clock itself, so a Delay before
    // TimeInit is as long as one after it.
    Clock& c = CurrentClock();
    const double tickMs = 1000.0 / static_cast<double>(c.Frequency());
    const std::int64_t start = c.Ticks();
    const double need = std::ceil(ms / tickMs - 1e-6);
    const std::int64_t ticks = need > 0 ? static_cast<std::int64_t>(need) : 0;
    for (;;) {
        const std::int64_t passed = c.Ticks() - start;
        if (passed >= ticks) return;
        c.Spin(static_cast<double>(ticks - passed) * tickMs);
    }
}

void Sleep(int ms) { CurrentClock().Sleep(ms); }

bool ComFault() { return fault; }
void ClearComFault()
{
    fault = false;
    faultReason.clear();
}
const std::string& ComFaultReason() { return faultReason; }
bool ComOpen() { return port != nullptr; }
const std::string& ComLastError() { return lastError; }
int ComLastErrno() { return lastErrno; }

void SetPortOpener(PortOpener o) { opener = std::move(o); }
void SetVirtualPortOpener(PortOpener o) { virtualOpener = std::move(o); }
void SetClock(Clock* c) { activeClock = c; }
Clock& CurrentClock() { return activeClock ? *activeClock : RealClock(); }
