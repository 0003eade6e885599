#include "frame/cli_common.h"

#include "frame/com_entries.h"
#include "serial/serial_line.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

std::string ExitCodeHelp()
{
    return "Exit codes:\n"
           "  0  success\n"
           "  2  bad arguments\n"
           "  3  no such port, no port selected, or the port cannot be opened\n"
           "  4  permission denied on the serial device\n"
           "  5  file unreadable, refused by the HEX reader, or not writable\n"
           "  6  the chip (or the bootloader) does not answer\n"
           "  7  verify mismatch: the chip holds other bytes\n"
           "  8  the port failed during the run (device gone, I/O error)\n";
}

CliArgs ParseCliArgs(int argc, const char* const* argv, const std::set<std::string>& valued,
                     const std::set<std::string>& flags)
{
    CliArgs args;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            args.words.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "-h") a = "--help";
        std::string value;
        bool hasValue = false;
        if (const auto eq = a.find('='); eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasValue = true;
        }
        if (valued.count(a)) {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    args.error = a + " needs a value";
                    return args;
                }
                value = argv[++i];
            }
            args.values[a] = value;
        } else if (flags.count(a)) {
            if (hasValue) {
                args.error = a + " takes no value";
                return args;
            }
            args.flags.insert(a);
        } else {
            args.error = "unknown option " + a;
            return args;
        }
    }
    return args;
}

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool ReasonIs(const std::string& error, int code)
{
    return EndsWith(error, std::string(": ") + std::strerror(code));
}

}  // namespace

int OpenCliPort(const std::string& tool, const CliArgs& args, const ToolPortMode& mode,
                std::ostream& err)
{
    std::string from;
    if (const auto it = args.values.find("--port"); it != args.values.end()) {
        const std::string& name = it->second;
        if (!name.empty() && name[0] == '/') {
            // A device path: the COM number the port has now.
            PortNumber = ComNumberForPath(ListComPorts(), name);
            if (PortNumber == 0) {
                err << tool << ": --port " << name << ": no serial port of this machine is there ("
                    << tool << " ports lists them; KORVANO_COMn names any other device)\n";
                return kExitNoPort;
            }
            from = "--port " + name;
        } else {
            PortNumber = ComNumber(name);
            if (PortNumber == 0) {
                err << tool << ": --port " << name << ": use COM1 to COM9 or a device path\n";
                return kExitUsage;
            }
            from = "--port";
        }
    } else {
        ReadPortSetting();
        from = kSettingsFile;
        if (PortNumber < 1 || PortNumber > 9) {
            err << tool << ": no port selected: " << kSettingsFile
                << " selects none (COM0); choose one with --port COMn\n";
            return kExitNoPort;
        }
    }

    const std::string name = "COM" + std::to_string(PortNumber);
    if (OpenSelectedPort(mode) == 1) return kExitOk;

    const std::string& why = ComLastError();
    const std::string device = ComDeviceFor(name);
    if (device.empty()) {
        err << tool << ": no such port: " << why << " (chosen by " << from << "); " << tool
            << " ports lists the ports\n";
        return kExitNoPort;
    }
    if (ReasonIs(why, EACCES) || ReasonIs(why, EPERM)) {
        err << tool << ": " << name << " (" << device << "): permission denied: " << why << "\n"
            << tool << ": hint: the serial devices belong to the group dialout; add your user "
            << "to it (sudo adduser $USER dialout) and log in again\n";
        return kExitPermission;
    }
    if (ReasonIs(why, ENOENT) || ReasonIs(why, ENODEV) || ReasonIs(why, ENXIO)) {
        err << tool << ": no such port: " << name << " (" << device << ", chosen by " << from
            << "): " << why << "\n";
        return kExitNoPort;
    }
    err << tool << ": " << name << " (" << device << ", chosen by " << from
        << ") cannot be opened: " << (why.empty() ? "unknown reason" : why) << "\n";
    return kExitNoPort;
}

int PrintCliPorts(CliStreams& io)
{
    for (const std::string& line : PortsListing(ListComPorts())) io.out << line << "\n";
    return kExitOk;
}

void CliUi::SetMax(int max)
{
    EndBar();
    max_ = max;
    shown_ = -1;
}

void CliUi::SetPosition(int position)
{
    if (max_ <= 0 || position <= 0 || position == shown_) {
        if (position == 0) EndBar();
        return;
    }
    shown_ = position;
    if (io_.errIsTerminal) {
        constexpr int kWidth = 32;
        const int filled = position >= max_ ? kWidth : position * kWidth / max_;
        io_.err << "\r" << label_ << " [" << std::string(filled, '#')
                << std::string(kWidth - filled, '.') << "] " << position << "/" << max_;
        open_ = true;
        if (position >= max_) EndBar();
        io_.err.flush();
    } else {
        io_.err << label_ << " " << position << "/" << max_ << "\n";
    }
}

void CliUi::EndBar()
{
    if (open_) {
        io_.err << "\n";
        io_.err.flush();
    }
    open_ = false;
}

void CliUi::ShowMessage(const std::string& text)
{
    EndBar();
    messages.push_back(text);
    if (onMessage)
        onMessage(text);
    else
        io_.err << tool_ << ": " << text << "\n";
}

std::string CliHex2(int value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", value & 0xFF);
    return buf;
}

std::string CliHex4(int value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", value & 0xFFFF);
    return buf;
}
