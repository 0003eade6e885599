/*
 * Carries a command-line run from its arguments to its exit code. The arguments are split into
 * words, valued options and flags, the chosen port is opened with its failures sorted into codes,
 * and progress and messages go to the error stream while results go to the output stream. The port
 * choice travels through the shared PortNumber, which has to be set before OpenSelectedPort is
 * called. Port names and system reasons go through Printable before they enter a port message.
 * FinishOutput comes last, since a failed flush can still change the exit code.
 */
#include "frame/cli_common.h"

#include "frame/cli_messages.h"
#include "frame/com_entries.h"
#include "serial/port_problem.h"
#include "serial/serial_line.h"
#include "serial/usb_latency.h"

#include <algorithm>
#include <sstream>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Each language has its whole text here instead of a row in the message table, so a changed option
// has to be edited in both.
std::string OptionsHelp()
{
    if (CliGerman())
        return "Optionen:\n"
               "  --port COMn  der Port, COM1 bis COM9; Voreinstellung: der, den Korvano.ini\n"
               "               w\u00e4hlt. Eingebaute Ports behalten /dev/ttyS(n-1); ein USB-Adapter\n"
               "               bekommt eine freie Nummer und beh\u00e4lt sie (siehe ports).\n"
               "               KORVANO_COMn nennt ein Ger\u00e4t f\u00fcr COMn (\"virtual\": das virtuelle\n"
               "               Board). Korvano.ini wird nicht geschrieben.\n"
               "  --port GER\u00c4T  der Port \u00fcber sein Ger\u00e4t, z. B. /dev/ttyUSB0 oder ein Name in\n"
               "               /dev/serial/by-id\n"
               "  --help       dieser Text\n"
               "  --           beendet die Optionen: ein sp\u00e4teres Wort ist ein Dateiname, auch\n"
               "               wenn es mit '-' beginnt\n";
    return "Options:\n"
           "  --port COMn  the port, COM1 to COM9; default: the one Korvano.ini selects.\n"
           "               Built-in ports keep /dev/ttyS(n-1); a USB adapter gets a free\n"
           "               number and keeps it (see ports). KORVANO_COMn names a device\n"
           "               for COMn (\"virtual\": the virtual board). Korvano.ini is not\n"
           "               written.\n"
           "  --port DEVICE  the port by its device, e.g. /dev/ttyUSB0 or a name in\n"
           "               /dev/serial/by-id\n"
           "  --help       this text\n"
           "  --           ends the options: a later word is a file name even when it\n"
           "               starts with '-'\n";
}

// The numbers are typed into both texts and have to agree with CliExit by hand; 1 is not used.
std::string ExitCodeHelp()
{
    if (CliGerman())
        return "Exit-Codes:\n"
               "  0  Erfolg\n"
               "  2  falsche Argumente\n"
               "  3  kein solcher Port, kein Port gew\u00e4hlt, oder der Port l\u00e4sst sich\n"
               "     nicht \u00f6ffnen\n"
               "  4  keine Berechtigung f\u00fcr das serielle Ger\u00e4t\n"
               "  5  Datei nicht lesbar, vom HEX-Leser abgewiesen oder nicht schreibbar\n"
               "  6  der Chip (oder der Bootloader) antwortet nicht\n"
               "  7  Vergleich misslungen: der Chip enth\u00e4lt andere Bytes\n"
               "  8  der Port ist w\u00e4hrend des Laufs ausgefallen (Ger\u00e4t verschwunden,\n"
               "     Ein-/Ausgabefehler)\n";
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

// Stops at the first error and returns what was gathered so far with args.error set, so callers
// must look at error before they use the rest. argv[0], the program's name, is skipped. A repeated
// valued option keeps its last value.
CliArgs ParseCliArgs(int argc, const char* const* argv, const std::set<std::string>& valued,
                     const std::set<std::string>& flags)
{
    CliArgs args;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A lone "-" is shorter than two characters and so counts as a word, as does an empty
        // argument.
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
        // Splits at the first '=', so "--port=a=b" gives the name "--port" and the value "a=b".
        // "--port=" gives an empty value, which still counts as given.
        if (const auto eq = a.find('='); eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasValue = true;
        }
        if (valued.count(a)) {
            if (!hasValue) {
                if (i + 1 >= argc) {
                    args.error = MsgFill("{0} needs a value", {a});
                    return args;
                }
                // Takes the next argument whatever it looks like, even one that starts with '-',
                // and moves i past it so that it is not parsed again.
                value = argv[++i];
            }
            args.values[a] = value;
        } else if (flags.count(a)) {
            if (hasValue) {
                args.error = MsgFill("{0} takes no value", {a});
                return args;
            }
            args.flags.insert(a);
        } else {
            args.error = MsgFill("unknown option {0}", {Printable(a)});
            return args;
        }
    }
    return args;
}

// Works in three steps: put the port's number into PortNumber, open it, and on failure sort the
// system's error into an exit code. The string from records how the port was chosen, so that a
// message can tell the user where to change it.
int OpenCliPort(const std::string& tool, const CliArgs& args, const ToolPortMode& mode,
                std::ostream& err)
{
    std::string from;
    if (const auto it = args.values.find("--port"); it != args.values.end()) {
        const std::string& name = it->second;
        if (IsDevicePath(name)) {
            // A device path: the COM number the port has now.
            PortNumber = ComNumberForPath(ListComPorts(), name);
            // A device that is not there is a port failure, kExitNoPort; a name that is neither a
            // path nor COM1 to COM9 is a bad argument, kExitUsage, below.
            if (PortNumber == 0) {
                err << tool << ": "
                    << MsgFill("--port {0}: no serial port of this machine is there ({1} ports lists them; "
                               "KORVANO_COMn names any other device)",
                               {Printable(name), tool})
                    << "\n";
                return kExitNoPort;
            }
            from = MsgFill("chosen by --port {0}", {Printable(name)});
        } else {
            PortNumber = ComNumber(name);
            if (PortNumber == 0) {
                err << tool << ": " << MsgFill("--port {0}: use COM1 to COM9 or a device path", {Printable(name)})
                    << "\n";
                return kExitUsage;
            }
            from = Msg("chosen by --port");
        }
    } else {
        // PortNumber is checked only after this call, because the settings may select no port.
        switch (ReadPortSetting()) {
        case PortSource::File: from = MsgFill("chosen by {0}", {kSettingsFile}); break;
        case PortSource::NoFile: from = MsgFill("the default: there is no {0}", {kSettingsFile}); break;
        case PortSource::NotReadable:
            from = MsgFill("the default: {0} is not a readable file", {kSettingsFile});
            break;
        }
        if (PortNumber < 1 || PortNumber > 9) {
            err << tool << ": "
                << MsgFill("no port selected: {0} selects none (COM0); choose one with --port COMn", {kSettingsFile})
                << "\n";
            return kExitNoPort;
        }
    }

    const std::string name = "COM" + std::to_string(PortNumber);
    if (OpenSelectedPort(mode) == 1) {
        // Once: an FTDI adapter whose latency timer stays high.
        if (const std::string note = ComTakeNote(); !note.empty())
            err << tool << ": " << MsgFill("note: {0}", {MsgPieces(note, kLatencyNotePieces)}) << "\n";
        return kExitOk;
    }

    // The reason and its number are taken right after the failed open, before the further calls
    // made for the message.
    const std::string why = Printable(ComLastError());
    const int code = ComLastErrno();
    const std::string device = Printable(ComDeviceFor(name));
    // Without a device there is nothing to sort by error number, so this case comes before the
    // switch.
    if (device.empty()) {
        err << tool << ": " << MsgFill("no such port: {0} ({1}); {2} ports lists the ports", {why, from, tool})
            << "\n";
        return kExitNoPort;
    }
    // What the code means is the system's own (port_problem.h).
    switch (PortProblemOf(code)) {
    case PortProblem::NoRights:
        err << tool << ": " << MsgFill("{0} ({1}): permission denied: {2}", {name, device, why}) << "\n"
            << tool << ": "
            << Msg("hint: a USB serial adapter (ttyUSB, ttyACM) opens for the user logged in at the computer once "
                   "the udev rule of the korvano package is there (install the package, then plug the adapter in "
                   "again); any serial port opens for members of the group dialout (sudo adduser $USER dialout, "
                   "then log in again)")
            << "\n";
        return kExitPermission;
    case PortProblem::Missing:
        err << tool << ": " << MsgFill("no such port: {0} ({1}, {2}): {3}", {name, device, from, why}) << "\n";
        return kExitNoPort;
    case PortProblem::InUse:
        if (device == "virtual") {
            // The virtual board's state file is locked by another program.
            err << tool << ": "
                << MsgFill("{0} ({1}, {2}) is open in another program (the other tool, or a command line on the "
                           "same board): nothing was sent to the board. Close the port there or wait until that "
                           "program ends, then try again.",
                           {name, device, from})
                << "\n";
            return kExitNoPort;
        }
        err << tool << ": "
            << MsgFill("{0} ({1}, {2}): in use by another program: {3}", {name, device, from, why}) << "\n"
            << tool << ": "
            << Msg("hint: close the program that holds the port (a terminal program, or korvaisp or korvatest "
                   "in another window) and try again")
            << "\n";
        return kExitNoPort;
    case PortProblem::Other:
        // Leaves the switch for the general message below, which also covers an empty reason.
        break;
    }
    err << tool << ": "
        << MsgFill("{0} ({1}, {2}) cannot be opened: {3}",
                   {name, device, from, why.empty() ? std::string(Msg("unknown reason")) : why})
        << "\n";
    return kExitNoPort;
}

int PrintCliPorts(CliStreams& io)
{
    for (const std::string& line : PortsListing(ListComPorts())) io.out << line << "\n";
    return kExitOk;
}

// Starts a new count: an open bar is closed first so that the next one gets its own line, and
// shown_ goes to -1 so that the first position is not taken for a repeat.
void CliUi::SetMax(int max)
{
    EndBar();
    max_ = max;
    shown_ = -1;
}

void CliUi::SetPosition(int position)
{
    // Drops repeats, so a position reported twice prints one line. Position 0 prints nothing but
    // closes an open bar; a max_ of 0 or less means there is no scale to draw on.
    if (max_ <= 0 || position <= 0 || position == shown_) {
        if (position == 0) EndBar();
        return;
    }
    shown_ = position;
    if (io_.errIsTerminal) {
        constexpr int kWidth = 32;
        // Whole-number scaling: position 5 of 20 gives 5 * 32 / 20 = 8 marks. Positions at or
        // beyond max_ are held at 32, otherwise the count of dots would turn negative.
        const int filled = position >= max_ ? kWidth : position * kWidth / max_;
        io_.err << "\r" << Msg(label_) << " [" << std::string(filled, '#')
                << std::string(kWidth - filled, '.') << "] " << position << "/" << max_;
        open_ = true;
        if (position >= max_) EndBar();
        io_.err.flush();
    } else {
        io_.err << Msg(label_) << " " << position << "/" << max_ << "\n";
    }
}

// May be called at any time and repeatedly: open_ is cleared, so one bar gets one line break.
void CliUi::EndBar()
{
    if (open_) {
        io_.err << "\n";
        io_.err.flush();
    }
    open_ = false;
}

// The flag lives in the shared CliStreams, so several CliUi objects on the same streams print the
// note once between them.
void NoteSlowClockOnce(const std::string& tool, CliStreams& io)
{
    if (io.slowClockNoted) return;
    io.slowClockNoted = true;
    std::ostringstream pace;
    pace << IspPace();
    std::string ms = pace.str();
    if (CliGerman()) std::replace(ms.begin(), ms.end(), '.', ',');   // "0,3 ms je Schritt"
    io.err << tool << ": "
           << MsgFill("note: the chip answered only at the slow ISP clock, {0} ms a step (it runs on a very slow "
                      "clock, such as \"128 kHz / 8\", or the USB adapter delivers CTS later than expected)",
                      {ms})
           << "\n";
}

// The bar is ended first, or the message would land on its line. messages keeps the raw text,
// while the printed text or the one given to onMessage is escaped.
void CliUi::ShowMessage(const std::string& message)
{
    EndBar();
    messages.push_back(message);
    const std::string text = PrintableMessage(message, file_);
    if (onMessage)
        onMessage(text);
    else
        io_.err << tool_ << ": " << text << "\n";
}

// Walks the bytes and keeps printable ASCII and well-formed UTF-8. A bad byte is escaped alone and
// the walk goes on with the next one, so 0xC3 followed by 'A' becomes "\xC3A" and the 'A'
// survives.
std::string Printable(const std::string& name)
{
    std::string out;
    const auto hex = [&out](unsigned char c) {
        char b[8];
        std::snprintf(b, sizeof b, "\\x%02X", c);
        out += b;
    };
    const std::size_t n = name.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '\n' || c == '\t' || c == '\r') {
            out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            hex(c);
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence stays, unless it is a C1 control.
        const int len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // The length test comes first so that a sequence cut off at the end of the name is not
        // read past it.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
        if (ok && len == 3) {
            const unsigned char c1 = static_cast<unsigned char>(name[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);  // overlong, surrogate
        }
        if (ok && len == 4) {
            const unsigned char c1 = static_cast<unsigned char>(name[i + 1]);
            // 0xF0 below 0x90 is an overlong form, 0xF4 from 0x90 up lies beyond U+10FFFF.
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (ok && len == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0) ok = false;  // C1
        if (!ok) {
            hex(c);
            ++i;
            continue;
        }
        out.append(name, i, len);
        i += len;
    }
    return out;
}

// Looks for the name before splitting into lines. A line break inside the name is therefore
// escaped with it, while one in the surrounding text stays a line break.
std::string PrintableMessage(const std::string& text, const std::string& name)
{
    std::string out;
    std::size_t at = 0;
    while (at <= text.size()) {
        // An empty name would be found everywhere without moving on, so it counts as not found.
        const std::size_t hit = name.empty() ? std::string::npos : text.find(name, at);
        const std::size_t end = hit == std::string::npos ? text.size() : hit;
        // The text between the names, line by line.
        for (std::size_t from = at; from <= end;) {
            const std::size_t nl = text.find('\n', from);
            // A line break at or after end belongs to the name or to later text and is left for
            // the next round.
            const std::size_t stop = nl == std::string::npos || nl > end ? end : nl;
            out += Printable(text.substr(from, stop - from));
            if (stop == end) break;
            out += '\n';
            from = stop + 1;
        }
        if (hit == std::string::npos) break;
        out += Printable(name);
        at = hit + name.size();
    }
    return out;
}

// Call it after the last result is written. An earlier failure keeps its own code: 7 stays 7, only
// 0 becomes 5.
int FinishOutput(const std::string& tool, CliStreams& io, int code)
{
    // Cleared so that a value left by an earlier call is not reported as the reason; if it is
    // still 0 after the flush, the message goes without one.
    errno = 0;
    io.out.flush();
    if (io.out) return code;
    const int why = errno;
    io.err << tool << ": "
           << (why ? MsgFill("the result could not be written to standard output: {0}", {std::strerror(why)})
                   : std::string(Msg("the result could not be written to standard output")))
           << "\n";
    return code == kExitOk ? kExitFile : code;
}

// Keeps the low byte alone: 0x1FF prints as 0xFF, and the result is four characters wide for any
// int.
std::string CliHex2(int value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", value & 0xFF);
    return buf;
}

// Keeps the low 16 bits, so the text stays at six characters.
std::string CliHex4(int value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", value & 0xFFFF);
    return buf;
}

// Nine digits at most, so the largest value, 999999999, fits a 32-bit long without overflow. On
// false, value may hold a part: "12x" leaves 12.
bool ParseDecimalWhole(const std::string& text, long& value)
{
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Both sides of the dot need digits, so ".5" and "5." are refused, as are more than six decimals.
// "2.5" gives 2 + 5 * 0.1. value is written only on success.
bool ParseDecimalReal(const std::string& text, double& value)
{
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string part = dot == std::string::npos ? "" : text.substr(dot + 1);
    long w = 0, f = 0;
    if (!ParseDecimalWhole(whole, w)) return false;
    if (dot != std::string::npos && (!ParseDecimalWhole(part, f) || part.size() > 6)) return false;
    value = static_cast<double>(w);
    double scale = 1;
    for (char c : part) {
        scale /= 10;
        value += (c - '0') * scale;
    }
    return true;
}
