#include "frame/port_setting.h"

#include "serial/serial_line.h"

#include <cstdio>
#include <fstream>

int PortNumber = 1;

namespace {
int checked = 0;
}

std::string ModeText(int port, const std::string& baud)
{
    return "COM" + std::to_string(port) + ":" + baud + ",N,8,1";
}

void ReadPortSetting()
{
    PortNumber = 1;
    std::ifstream in(kSettingsFile, std::ios::binary);
    if (!in.is_open()) return;
    std::string line;
    std::getline(in, line);  // a read error leaves the line as far as it came
    if (line.size() >= 4 && line[3] >= '0' && line[3] <= '9')
        PortNumber = line[3] - '0';
    else
        PortNumber = 0;
}

bool WritePortSetting()
{
    std::FILE* f = std::fopen(kSettingsFile, "wb");
    if (!f) return false;
    const std::string line = "COM" + std::to_string(PortNumber) + "\r\n";
    const bool wrote = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    const bool closed = std::fclose(f) == 0;
    return wrote && closed;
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
