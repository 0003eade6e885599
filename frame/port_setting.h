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

void ReadPortSetting();
// False when the file could not be written (no message; the window closes).
bool WritePortSetting();
int OpenSelectedPort(const ToolPortMode& mode);
// The COM entry that carries the check mark: the port the last
// OpenSelectedPort opened, 0 for none.
int CheckedPort();
// A COM menu entry n: opens port n, PortNumber 0 when that fails.
int ChoosePort(int n, const ToolPortMode& mode);
