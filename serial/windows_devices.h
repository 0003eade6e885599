// The serial ports Windows lists, as plain records: what SetupAPI tells of
// each COM port's device node (com_ports_win32.cpp reads them), and what
// the tools make of them: the COM numbers' scan and the adapter's kind.
// Plain text work only, so that tests feed records on every platform.
#pragma once

#include "serial/adapter_kind.h"
#include "serial/port_discovery.h"

#include <string>
#include <vector>

struct WindowsComDevice {
    std::string portName;      // "COM11", as the Device Manager shows it
    std::string friendlyName;  // "USB-SERIAL CH340 (COM11)"; "" when it has none
    std::string instanceId;    // "USB\VID_1A86&PID_7523\5&2F0B1C3&0&2"; "" without a device node
    std::string hardwareId;    // the first hardware ID, "USB\VID_1A86&PID_7523&REV_0254"
    std::string service;       // the driver's service: "Serial", "usbser", "CH341SER_A64"
    int latencyMs = -1;        // an FTDI device's LatencyTimer; -1 when it has none
};

// Windows only (com_ports_win32.cpp): the COM ports the system lists now,
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM and SetupAPI's present device nodes
// of the Ports class and the COM port interface, each port once, the
// nodes' facts where there is one. Nothing is opened.
std::vector<WindowsComDevice> ListWindowsComDevices();

// "COM12", "com12" and "\\.\COM12" -> 12; 0 for anything else.
int ComPortNumber(const std::string& name);

// The kind behind a device node: the service usbser is Windows' own CDC
// driver (whatever chip is behind it); else the hardware ID's vendor
// (VID_0403 FTDI, VID_1A86 CH340/CH341, VID_067B PL2303, VID_10C4 CP210x);
// else the service Serial is the PC's own UART. Anything else, and a port
// without a device node, is Unknown.
AdapterKind AdapterFromWindowsDevice(const WindowsComDevice& device);

// What the tools say once about the port (port_backend.h: OpenNote): for
// an FTDI adapter whose latency timer is above 1 ms, where the Device
// Manager sets it; "" otherwise.
std::string WindowsPortNote(const WindowsComDevice& device);

// The record of a COM port among devices (by its number); null when none.
const WindowsComDevice* FindWindowsComDevice(const std::vector<WindowsComDevice>& devices, const std::string& port);

// The records as the numbering takes them (com_ports.h), sorted by COM
// number: COM1 to COM9 keep their numbers as built-in ports do; every other
// port is remembered by its device instance ID ("port:COM11" without one)
// and described by its friendly name ("serielle Schnittstelle" without
// one). Records without a COM name are left out.
SerialScan ScanFromWindowsDevices(const std::vector<WindowsComDevice>& devices);
