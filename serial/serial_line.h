// Serial line unit: the one port of the program, its modem lines, and the
// millisecond clock with busy-wait delays that times every sequence.
//
// Line states: on means DTR/RTS asserted, TXD held in the break state,
// CTS reported on. A port that failed to open makes every operation do
// nothing (ReadByte -1, InBufferCount 0, GetCts 0).
#pragma once

#include "serial/port_backend.h"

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
void SetRts(int on);
void SetTxd(int on);       // on = break set (the ISP clock high)
int GetCts();

void TimeInit();
double TimeRead();         // ms since TimeInit
void Delay(double ms);     // busy-wait, never returns early
void Sleep(int ms);        // gives up the processor

// Beyond the original unit: an operation failed on an open port (device
// gone, I/O error) since the last ClearComFault. Sequences check it so
// that a failure is never reported as success.
bool ComFault();
void ClearComFault();
// Why the first failure since ClearComFault happened, when the device said
// (empty otherwise).
const std::string& ComFaultReason();
// Whether a port is open (a valid handle).
bool ComOpen();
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

// Seams. Null restores the default (real tty opener, real clock). The
// opener "virtual" is registered by the virtual board.
void SetPortOpener(PortOpener opener);
void SetVirtualPortOpener(PortOpener opener);
void SetClock(Clock* clock);
Clock& CurrentClock();
