#include "testbench/cli/korvatest_cli.h"

#include "frame/cli_messages.h"
#include "testbench/cli/terminal_cli.h"

#include "serial/serial_line.h"
#include "testbench/core/install.h"
#include "testbench/core/upload.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace {

constexpr const char* kTool = "korvatest";

struct Action {
    int words;
    std::set<std::string> valued;  // options with a value besides --port
};

const std::map<std::string, Action> kActions = {
    {"install", {0, {"--file"}}},
    {"calibrate", {0, {}}},
    {"upload", {1, {}}},
    {"ports", {0, {}}},
    {"terminal", {0, {"--baud", "--seconds"}}},
};

std::string Help()
{
    return std::string(
               "Usage: korvatest ACTION [ARGUMENTS] [--port COMn|DEVICE]\n"
               "Without arguments the window opens.\n"
               "\n"
               "Actions:\n"
               "  install [--file F]\n"
               "        the \"Bootloader und Fuses \" sequence (hold RES at GND): write the\n"
               "        bootloader file into the flash by ISP, then the fuses high 0xEB, low\n"
               "        0x79. The file is F, else VTQT417.hex in the working directory, else\n"
               "        the one in the installed data folder (share/korvano); the run says\n"
               "        which file it used\n"
               "  calibrate\n"
               "        the \"RC-Oszillator kalibrieren\" stream (RES open): 0xFF, then\n"
               "        twenty 0x00 at 20 ms; nothing is read back\n"
               "  upload FILE.hex\n"
               "        the upload through the bootloader (RES open): the reset jump is\n"
               "        moved to word 0x17E, pages 0 to f and page 23 are sent, then the\n"
               "        run command. A program beyond page 23 is cut there, with a\n"
               "        warning (\"Programm zu lang\").\n"
               "  ports\n"
               "        the serial ports found, as the COM menu shows them: number, device,\n"
               "        what it is\n"
               "  terminal [--baud N] [--seconds S] [--hex]\n"
               "        the supply on (RTS on, DTR off), standard input sent to the chip,\n"
               "        what arrives printed (raw bytes; --hex: in hex) until the input\n"
               "        ends and S seconds (default 1) have passed, or until interrupted;\n"
               "        N is the port's rate (default 38400)\n"
               "\n"
               "Options:\n"
               "  --port COMn  the port, COM1 to COM9; default: the one Korvano.ini selects.\n"
               "               Built-in ports keep /dev/ttyS(n-1); a USB adapter gets a free\n"
               "               number and keeps it (see ports). KORVANO_COMn names a device\n"
               "               for COMn (\"virtual\": the virtual board). Korvano.ini is not\n"
               "               written.\n"
               "  --port DEVICE  the port by its device, e.g. /dev/ttyUSB0 or a name in\n"
               "               /dev/serial/by-id\n"
               "  --help       this text\n"
               "  --           ends the options: a later word is a file name even when it\n"
               "               starts with '-'\n"
               "\n") +
           ExitCodeHelp();
}

int PortFailed(CliStreams& io, const std::string& during)
{
    const std::string& why = ComFaultReason();
    io.err << kTool << ": " << Msg("the port failed ") << Msg(during) << ": "
           << (why.empty() ? std::string(Msg("device gone or I/O error")) : Printable(why)) << "\n";
    return kExitPortFailed;
}

bool Has(const std::vector<std::string>& statuses, const std::string& text)
{
    return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
}

// The file named by --file, else the working directory's VTQT417.hex, else
// the installed one; which one is said before anything is sent.
int Install(CliStreams& io, const std::optional<std::string>& named)
{
    const BootloaderFile found = named ? BootloaderFile{} : FindBootloaderFile();
    std::string file = named ? *named : found.path;
    if (!named && found.found) {
        std::error_code ec;
        file += found.inDataFolder ? " from the installed data folder"
                                   : " from the working directory " + std::filesystem::current_path(ec).string();
        io.err << kTool << ": using " << file << "\n";
    }
    CliUi ui(kTool, io);
    ui.SetLabel("Write");
    ui.SetFileName(file);
    bool fileRefused = false;
    // A message before the flash step is the file's; later ones are notes.
    ui.onMessage = [&](const std::string& text) {
        const bool early = !Has(ui.statuses, kStatusBusy);
        fileRefused = fileRefused || early;
        io.err << kTool << ": " << (early ? "" : "warning: ") << text << "\n";
    };
    if (named)
        InstallBootloader(ui, *named);
    else
        InstallBootloader(ui, found);
    ui.EndBar();
    if (fileRefused) return kExitFile;
    if (ComFault()) return PortFailed(io, "during the installation");

    // " ", busy, the flash step's result, then the fuse step's.
    const auto busy = std::find(ui.statuses.begin(), ui.statuses.end(), std::string(kStatusBusy));
    const bool flashOk = busy + 1 < ui.statuses.end() && busy[1] == kStatusOk;
    if (!flashOk) {
        io.err << kTool << ": "
               << Msg("the chip does not answer (no 0x53 echo to Programming Enable): nothing was written; "
                      "is the board connected and RES held at GND?")
               << "\n";
        return kExitNoAnswer;
    }
    if (ui.statuses.back() != kStatusOk) {
        io.err << kTool << ": the flash was written, but the chip did not answer in the fuse step "
               << "(no 0x53 or 0xA8 echo)\n";
        return kExitNoAnswer;
    }
    const int pages = IspImagePages();
    io.out << "installed " << Printable(file) << ": " << pages << (pages == 1 ? " page" : " pages")
           << "; fuses high " << CliHex2(HighFuse) << ", low " << CliHex2(LowFuse) << "\n";
    return kExitOk;
}

int Calibrate(CliStreams& io)
{
    CliUi ui(kTool, io);
    CalibrateOscillator(ui);
    if (ui.statuses.empty() || ui.statuses.back() != kStatusOk || ComFault())
        return PortFailed(io, "while sending the calibration stream");
    io.out << "calibration stream sent: 0xFF, then twenty 0x00 at 20 ms (nothing is read back)\n";
    return kExitOk;
}

int Upload(CliStreams& io, const std::string& file)
{
    CliUi ui(kTool, io);
    ui.SetLabel("Upload");
    ui.SetFileName(file);
    bool fileRefused = false;
    ui.onMessage = [&](const std::string& text) {
        if (text == kUploadTooLong) {
            io.err << kTool << ": warning: " << text << ": only pages 0 to 23 are sent, the rest "
                   << "of the program is dropped\n";
        } else {
            fileRefused = true;
            io.err << kTool << ": " << text << "\n";
        }
    };
    const UploadResult result = UploadSequence(ui, nullptr, std::optional<std::string>(file));
    ui.EndBar();
    if (fileRefused) return kExitFile;
    if (ComFault()) return PortFailed(io, "during the upload");
    if (result.failedPage >= 0) {
        io.err << kTool << ": "
               << Msg("the bootloader's answer is wrong, the upload was stopped there (no further page, no "
                      "run command): ")
               << (CliGerman() ? DescribePageAnswerGerman(result.failedPage, result.answer)
                               : DescribePageAnswer(result.failedPage, result.answer))
               << "\n";
        return kExitNoAnswer;
    }
    if (ui.statuses.empty() || ui.statuses.back() != kUploadOk) {
        io.err << kTool << ": " << Msg("the bootloader does not answer (no greeting 0x69): is it installed and RES open?")
               << "\n";
        return kExitNoAnswer;
    }
    const PagePlan plan = PlanPages(HighestAddress);
    io.out << Msg("uploaded ") << Printable(file) << ": pages 0 to " << plan.last << " and page "
           << boot::kLastPage << ", then the run command\n";
    return kExitOk;
}

int Terminal(CliStreams& io, const TerminalOptions& options)
{
    if (options.baud != 38400) {
        const std::string mode = "COM" + std::to_string(PortNumber) + ":" + std::to_string(options.baud) + ",N,8,1";
        CloseCom();
        if (OpenCom(mode) != 1) {
            io.err << kTool << ": " << mode << " cannot be opened: " << ComLastError() << "\n";
            return kExitNoPort;
        }
    }
    return RunTerminal(io, options);
}

int Usage(CliStreams& io, const std::string& why)
{
    io.err << kTool << ": " << why << "\n" << kTool << ": " << Msg("see korvatest --help") << "\n";
    return kExitUsage;
}

}  // namespace

int KorvatestCli(int argc, const char* const* argv, CliStreams io)
{
    const CliArgs args = ParseCliArgs(argc, argv, {"--port", "--file", "--baud", "--seconds"}, {"--help", "--hex"});
    if (!args.error.empty()) return Usage(io, args.error);
    if (args.Has("--help")) {
        io.out << Help();
        return FinishOutput(kTool, io, kExitOk);
    }
    if (args.words.empty()) return Usage(io, Msg("no action given"));
    const std::string name = args.words[0];
    const auto it = kActions.find(name);
    if (it == kActions.end()) return Usage(io, std::string(Msg("unknown action")) + " \"" + Printable(name) + "\"");
    for (const auto& [option, value] : args.values)
        if (option != "--port" && !it->second.valued.count(option))
            return Usage(io, option + Msg(" does not go with ") + name);
    const int words = it->second.words;
    if (static_cast<int>(args.words.size()) - 1 != words)
        return Usage(io, name + Msg(" takes ") + Msg(words == 0 ? "no argument" : "one argument"));
    const auto file = args.values.find("--file");
    if ((words == 1 && args.words[1].empty()) || (file != args.values.end() && file->second.empty()))
        return Usage(io, name + Msg(": empty file name"));

    if (name == "ports") {
        if (args.values.count("--port")) return Usage(io, "--port does not go with ports: it uses no port");
        return PrintCliPorts(io);
    }
    if (args.Has("--hex") && name != "terminal") return Usage(io, "--hex does not go with " + name);
    TerminalOptions terminal;
    if (name == "terminal") {
        if (const auto baud = args.values.find("--baud"); baud != args.values.end()) {
            char* end = nullptr;
            terminal.baud = std::strtol(baud->second.c_str(), &end, 10);
            if (baud->second.empty() || *end || terminal.baud < 50 || terminal.baud > 4000000)
                return Usage(io, "--baud " + baud->second + ": a rate from 50 to 4000000");
        }
        if (const auto s = args.values.find("--seconds"); s != args.values.end()) {
            char* end = nullptr;
            terminal.seconds = std::strtod(s->second.c_str(), &end);
            if (s->second.empty() || *end || !(terminal.seconds >= 0 && terminal.seconds <= 86400))
                return Usage(io, "--seconds " + s->second + ": a number from 0 to 86400");
        }
        terminal.hex = args.Has("--hex");
    }

    if (const int code = OpenCliPort(kTool, args, kKorvatestPort, io.err)) return code;
    TimeInit();
    ClearComFault();
    int code = kExitOk;
    if (name == "install")
        code = Install(io, file != args.values.end() ? std::optional<std::string>(file->second) : std::nullopt);
    else if (name == "calibrate")
        code = Calibrate(io);
    else if (name == "terminal")
        code = Terminal(io, terminal);
    else
        code = Upload(io, args.words[1]);
    CloseCom();
    return FinishOutput(kTool, io, code);
}
