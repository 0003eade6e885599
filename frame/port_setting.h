// Port selection shared by both tools: the settings file "Korvano.ini" in
// the working directory and opening the selected port in the tool's fixed
// mode with the tool's supply lines on.
#pragma once

#include <string>

extern int PortNumber;  // 1..9 selects COMn, 0 none

// The fixed port mode of one tool.
struct ToolPortMode {
    const char* baud;   // "38400"
    int timeout;        // SetTimeouts constant
    bool dtrOn;         // korvatest switches DTR on after RTS
};

inline constexpr ToolPortMode kKorvatestPort{"38400", 300, true};
inline constexpr ToolPortMode kKorvaispPort{"9600", 30, false};

constexpr const char* kSettingsFile = "Korvano.ini";

// "COM3:9600,N,8,1"
std::string ModeText(int port, const std::string& baud);

// Where ReadPortSetting took PortNumber from.
enum class PortSource {
    File,        // the first line of the settings file
    NoFile,      // there is none: port 1
    NotReadable, // not a regular file or not readable: port 1
};
// The port a settings file's first bytes select: the fourth character of
// the first line as a digit, else 0.
int PortFromSettingText(const std::string& head);
// Reads only the first bytes of the file that can matter, from a regular
// file only: a huge file, a link, a FIFO or a device never holds up the start.
PortSource ReadPortSetting();
// False when the file could not be written (no message; the window closes).
// Replaced whole (files/replace_file.h): a planted link is replaced, its
// target never written; a FIFO or device under the name is left alone.
bool WritePortSetting();
int OpenSelectedPort(const ToolPortMode& mode);
// The COM entry that carries the check mark: the port the last
// OpenSelectedPort opened, 0 for none.
int CheckedPort();
// A COM menu entry n: opens port n, PortNumber 0 when that fails.
int ChoosePort(int n, const ToolPortMode& mode);
