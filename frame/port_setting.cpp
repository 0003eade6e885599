#include "frame/port_setting.h"

#include "files/file_layer.h"
#include "files/replace_file.h"
#include "serial/serial_line.h"

#include <filesystem>


int PortNumber = 1;

namespace {
int checked = 0;
}

std::string ModeText(int port, const std::string& baud)
{
    return "COM" + std::to_string(port) + ":" + baud + ",N,8,1";
}

PortSource ReadPortSetting()
{
    PortNumber = 1;
    // A regular file only, never waiting on a FIFO, opening a device or
    // following a link; only the fourth character counts, so four bytes
    // are all that is read of a file of any size.
    std::string text;
    FileError error;
    if (!ReadFileStart(kSettingsFile, 4, text, error))
        return error.missing ? PortSource::NoFile : PortSource::NotReadable;
    PortNumber = PortFromSettingText(text);
    return PortSource::File;
}

int PortFromSettingText(const std::string& head)
{
    const std::string line = head.substr(0, head.find('\n'));
    return line.size() >= 4 && line[3] >= '0' && line[3] <= '9' ? line[3] - '0' : 0;
}

bool WritePortSetting()
{
    // A FIFO, device or socket under the name is left alone; a link is
    // replaced by the file, its target never written.
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(kSettingsFile, ec);
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
        !std::filesystem::is_symlink(st))
        return false;
    std::string error;
    return ReplaceFile(kSettingsFile, "COM" + std::to_string(PortNumber) + "\r\n", FileReplace::Always, error);
}

int OpenSelectedPort(const ToolPortMode& mode)
{
    CloseCom();
    checked = 0;
    int result = 0;
    if (PortNumber >= 1 && PortNumber <= 9) {
        result = OpenCom(ModeText(PortNumber, mode.baud));
        if (result == 1) checked = PortNumber;
    }
    SetTimeouts(mode.timeout);
    SetRts(1);
    if (mode.dtrOn) SetDtr(1);
    return result;
}

int CheckedPort() { return checked; }

int ChoosePort(int n, const ToolPortMode& mode)
{
    PortNumber = n;
    const int result = OpenSelectedPort(mode);
    if (result == 0) PortNumber = 0;
    return result;
}
