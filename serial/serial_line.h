// Serial line unit: the one port of the program, its modem lines, and the
// millisecond clock with busy-wait delays that times every sequence.
//
// Line states: on means DTR/RTS asserted, TXD held in the break state,
// CTS reported on. A port that failed to open makes every operation do
// nothing (ReadByte -1, InBufferCount 0, GetCts 0).
#pragma once

#include "serial/clock.h"
#include "serial/port_backend.h"

#include <cstdint>
#include <functional>
#include <string>

// Opens the port named by the first four characters of the mode text
// ("COM1:38400,N,8,1") at its baud rate. 1 when configured, else 0.
int OpenCom(const std::string& mode);
void SetTimeouts(int ms);  // read waits ms + 1, write ms + 10
void CloseCom();
void SendByte(int value);
int ReadByte();            // 0..255, or -1 when nothing came in time
void ClearBuffer();        // purges transmit, then receive
int InBufferCount();       // 0 when it cannot be read
void SetDtr(int on);
void SetRts(int on);       // where RTS goes out only with DTR (adapter_kind.h), DTR is set again
void SetTxd(int on);       // on = break set (the ISP clock high)
int GetCts();

void TimeInit();
double TimeRead();         // ms since TimeInit
void Delay(double ms);     // busy-wait, never returns early
void Sleep(int ms);        // gives up the processor

// Beyond the original unit: a pass of a window's event loop, offered
// between the line operations so that a window stays live while a sequence
// runs. It is offered after each line operation and inside Delay and
// Sleep, never within an operation, and at most once every kEventPassMs of
// the unit's clock (counted from the end of the last pass), so it only
// makes the level in force last longer: no wait ends sooner, no line
// operation is added. While a pass is installed, waits on a clock that
// moves only when waited on (the virtual clock) move it in steps of
// kEventPassMs, so that board time sees the passes too; the steps add up
// to the same time. The pass must not use the line itself; one offered
// while a pass runs is skipped. Null: none (the command lines).
constexpr double kEventPassMs = 25;
void SetEventPass(std::function<void()> pass);
bool HasEventPass();

// Beyond the original unit: an operation failed on an open port (device
// gone, I/O error) since the last ClearComFault. Sequences check it so
// that a failure is never reported as success.
bool ComFault();
void ClearComFault();
// Why the first failure since ClearComFault happened, when the device said
// (empty otherwise).
const std::string& ComFaultReason();
// The unit's operation that failed first ("SendByte", "ReadByte", ...) and
// the error number it failed with; "" and 0 without a fault.
const std::string& ComFaultOperation();
int ComFaultErrno();
// The DTR level last set through SetDtr on the open port (off after OpenCom).
bool ComDtr();
// What is behind the open port (Native when none is open).
AdapterKind ComAdapter();
// The open port's note for the user (port_backend.h), the first time it is
// asked for in this process; empty otherwise, and ever after.
std::string ComTakeNote();
// Whether a port is open (a valid handle).
bool ComOpen();
// OpenCom calls so far in the process: another value means another port
// since the count was taken.
long ComOpens();
// The OS's reason for the last failed open, with the device name.
const std::string& ComLastError();
// The OS's error number of the last failed open (EACCES: no rights), 0
// when the open did not fail in the OS.
int ComLastErrno();

// The number of a port name "COM1" to "COM9" (any case), else 0.
int ComNumber(const std::string& portName);
// The device a port name stands for now (serial/com_ports.h gives the
// rule): "virtual", a device path, or "" for a name that is not COM1 to
// COM9 or a number with nothing behind it (or the system console).
std::string ComDeviceFor(const std::string& portName);

// The clock that times the unit now: the real one unless a ComScope put
// another in.
Clock& CurrentClock();

// The seams of the unit for a while: what a scope installs is in force until
// it ends; then the port opened under it is closed (while its device and
// clock still exist) and the openers and the clock in force before come
// back (with the tick length and start TimeInit had taken on the clock before).
// Scopes end in the reverse order of their start. Without any scope
// the unit opens POSIX ttys on the real clock and has no virtual board.
class ComScope {
public:
    ComScope();
    ~ComScope();
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    // The opener of every device but "virtual"; null: the POSIX tty.
    ComScope& UseOpener(PortOpener opener);
    // The opener of the device "virtual" (the virtual board); null: none.
    ComScope& UseVirtualOpener(PortOpener opener);
    // The clock must outlive the scope.
    ComScope& UseClock(Clock& clock);

private:
    PortOpener opener_;
    PortOpener virtualOpener_;
    Clock* clock_;
    double msPerTick_;
    std::int64_t startCount_;
    long opens_;
    bool clockSet_ = false;
};
