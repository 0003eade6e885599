// What the COM menu and the command lines' "ports" action show for each of
// COM1 to COM9: "COM3  /dev/ttyUSB0 – FT232R USB UART".
#pragma once

#include "serial/com_ports.h"

#include <string>
#include <vector>

// The entry's text: number, device and description; "virtuelles Board" for
// the virtual board; "(kein Gerät)" when nothing is behind the number,
// "(Systemkonsole)" for the built-in port that is the system console.
std::string ComEntryText(const ComEntry& entry);

// The text of the checked entry whose device has gone: what it showed when
// it was opened, marked as missing.
std::string MissingEntryText(const std::string& shownWhenOpened);

// Whether the menu offers the entry: something is there to open.
bool ComEntryEnabled(const ComEntry& entry);

// The "ports" action's lines: the nine entries, then the devices that got
// no number.
std::vector<std::string> PortsListing(const ComAssignment& ports);
