#include "testbench/cli/korvatest_cli.h"

#include "frame/cli_build.h"
#include "frame/cli_messages.h"
#include "testbench/cli/korvatest_help.h"
#include "testbench/cli/terminal_cli.h"

#include "files/files_in_use.h"
#include "isp/isp_read.h"
#include "serial/serial_line.h"
#include "testbench/core/install.h"
#include "testbench/core/upload.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

constexpr const char* kTool = "korvatest";

int PortFailed(CliStreams& io, const std::string& during)
{
    const std::string& why = ComFaultReason();
    io.err << kTool << ": "
           << MsgFill("the port failed {0}: {1}",
                      {Msg(during), why.empty() ? std::string(Msg("device gone or I/O error"))
                                                : Printable(PortReasonIn(CliGerman(), why))})
           << "\n";
    return kExitPortFailed;
}

bool Has(const std::vector<std::string>& statuses, const std::string& text)
{
    return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
}

// Reads back the pages just written and the fuses and compares them with
// what was sent; kExitOk or the failure printed. The board ends as the
// installation leaves it (RTS and DTR on).
int VerifyInstall(CliStreams& io)
{
    std::vector<int> addresses(static_cast<std::size_t>(IspImagePages()) * Attiny13().flashPageBytes);
    for (std::size_t a = 0; a < addresses.size(); ++a) addresses[a] = static_cast<int>(a);
    std::vector<std::uint8_t> got;
    FuseBytes fuses;
    bool entered = false;
    ClearComFault();
    const ReadOutcome outcome = IspReadSession([&] {
        entered = true;
        CliUi ui(kTool, io);
        ui.SetLabel("Verify");
        got = IspReadFlash(addresses, ui);
        ui.EndBar();
        fuses = IspReadFuses();
    });
    SetRts(1);
    SetDtr(1);
    switch (outcome) {
    case ReadOutcome::Done:
        break;
    case ReadOutcome::PortFailed:
        return PortFailed(io, entered ? "while reading the installation back"
                                      : "while entering programming mode for the read-back");
    case ReadOutcome::NoAnswer:
        io.err << kTool << ": "
               << Msg("the chip does not answer for the read-back (no 0x53 echo): the installation is not "
                      "verified; is RES still held at GND?")
               << "\n";
        return kExitNoAnswer;
    case ReadOutcome::StoppedAnswering:
        io.err << kTool << ": "
               << Msg("the chip stopped answering while the installation was read back: it is not verified; is "
                      "the board still connected?")
               << "\n";
        return kExitNoAnswer;
    }
    int differ = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < addresses.size(); ++i)
        if (got[i] != FlashImage[addresses[i]] && differ++ == 0) first = i;
    if (differ > 0) {
        io.err << kTool << ": "
               << MsgFill("verify mismatch at {0}: file {1}, chip {2} ({3} of {4} bytes differ)",
                          {CliHex4(addresses[first]), CliHex2(FlashImage[addresses[first]]), CliHex2(got[first]),
                           std::to_string(differ), std::to_string(addresses.size())})
               << "\n";
        return kExitVerify;
    }
    if (fuses.high != HighFuse || fuses.low != LowFuse) {
        io.err << kTool << ": "
               << MsgFill("verify mismatch: the chip holds fuses high {0}, low {1} after writing high {2}, low {3}",
                          {CliHex2(fuses.high), CliHex2(fuses.low), CliHex2(HighFuse), CliHex2(LowFuse)})
               << "\n";
        return kExitVerify;
    }
    io.out << MsgFill("verified {0} bytes of flash and both fuses", {std::to_string(addresses.size())}) << "\n";
    return kExitOk;
}

// What went wrong in an installation that loaded its file and kept its
// port, in the order the steps ran; kExitOk when nothing did.
int ReportInstallFailure(CliStreams& io, const InstallResult& r)
{
    if (r.wrongPart || r.fuses.wrongPart) {
        const Signature& sig = IspLastSignature();
        const Part* part = PartBySignature(sig);
        io.err << kTool << ": "
               << (part ? MsgFill("korvatest is for the ATtiny13 (its bootloader and firmware are written for it); "
                                  "the chip is an {0}: nothing was erased or written",
                                  {std::string(part->name)})
                        : MsgFill("korvatest is for the ATtiny13 (its bootloader and firmware are written for it); "
                                  "the chip is an unknown one, signature {0}: nothing was erased or written",
                                  {SignatureText(sig)}))
               << "\n";
        return kExitNoAnswer;
    }
    if (!r.flashEntered) {
        io.err << kTool << ": "
               << Msg("the chip does not answer (no 0x53 echo to Programming Enable): nothing was written; "
                      "is the board connected and RES held at GND?")
               << "\n";
        return kExitNoAnswer;
    }
    if (!r.flashWritten) {
        io.err << kTool << ": "
               << Msg(r.fuses.written ? "the chip stopped answering while the flash was written (its instructions "
                                        "came back without their echo): the bootloader is incomplete; the fuses "
                                        "were written; is the board still connected? Install again"
                                      : "the chip stopped answering while the flash was written (its instructions "
                                        "came back without their echo): the bootloader is incomplete, and the "
                                        "fuse step did not succeed either; is the board still connected? Install "
                                        "again")
               << "\n";
        return kExitNoAnswer;
    }
    if (!r.fuses.entered) {
        io.err << kTool << ": "
               << Msg("the flash was written, but the chip did not answer in the fuse step (no 0x53 echo)") << "\n";
        return kExitNoAnswer;
    }
    if (!r.fuses.written) {
        io.err << kTool << ": "
               << Msg("the flash was written, but the fuse writes came back without their echo (no 0xA8): the "
                      "fuses may not be set; is the board still connected? Install again")
               << "\n";
        return kExitNoAnswer;
    }
    return kExitOk;
}

// The file named by --file, else the working directory's VTQT417.hex, else
// the installed one; which one is said before anything is sent. Each step's
// own result decides what is said: the flash write's echoes, the fuse
// writes' echoes, and (unless --no-verify) the pages and fuses read back.
int Install(CliStreams& io, const std::optional<std::string>& named, bool verify)
{
    const BootloaderFile found = named ? BootloaderFile{} : FindBootloaderFile();
    std::string file = named ? *named : found.path;
    if (!named && found.found) {
        std::error_code ec;
        file = found.inDataFolder ? MsgFill("{0} from the installed data folder", {file})
                                  : MsgFill("{0} from the working directory {1}",
                                            {file, std::filesystem::current_path(ec).string()});
        io.err << kTool << ": " << MsgFill("using {0}", {Printable(file)}) << "\n";
    }
    CliUi ui(kTool, io);
    ui.SetLabel("Write");
    ui.SetFileName(file);
    bool fileRefused = false;
    // A message before the flash step is the file's; later ones are notes.
    ui.onMessage = [&](const std::string& text) {
        const bool early = !Has(ui.statuses, kStatusBusy);
        fileRefused = fileRefused || early;
        const std::string said = PrintableMessage(text, file);
        io.err << kTool << ": " << (early ? said : MsgFill("warning: {0}", {said})) << "\n";
    };
    const InstallResult r = named ? InstallBootloader(ui, *named) : InstallBootloader(ui, found);
    ui.EndBar();
    if (fileRefused || !r.loaded) return kExitFile;
    if (ComFault()) return PortFailed(io, "during the installation");

    if (const int code = ReportInstallFailure(io, r)) return code;
    const int pages = IspImagePages();
    const std::initializer_list<std::string> values = {Printable(file), std::to_string(pages), CliHex2(HighFuse),
                                                       CliHex2(LowFuse)};
    io.out << (pages == 1 ? MsgFill("installed {0}: {1} page; fuses high {2}, low {3}", values)
                          : MsgFill("installed {0}: {1} pages; fuses high {2}, low {3}", values))
           << "\n";
    return verify ? VerifyInstall(io) : kExitOk;
}

int Calibrate(CliStreams& io)
{
    CliUi ui(kTool, io);
    switch (CalibrateOscillator(ui)) {
    case CalibrationOutcome::Done:
        break;
    case CalibrationOutcome::NoGreeting:
        io.err << kTool << ": " << CalibrationNotConfirmedMessage(CliGerman()) << "\n";
        return kExitNoAnswer;
    case CalibrationOutcome::PortFailed:
        return PortFailed(io, "while sending the calibration stream");
    }
    io.out << Msg("calibration stream sent: 0xFF, then twenty 0x00 at 20 ms; the bootloader greeted afterwards")
           << "\n";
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
            io.err << kTool << ": "
                   << Msg("warning: program too long: only pages 0 to 23 are sent, the rest of the program is dropped")
                   << "\n";
        } else {
            fileRefused = true;
            // The upload's own checks speak the command line's language.
            const std::string said = text == UploadRefusal(true) ? UploadRefusal(CliGerman()) : text;
            io.err << kTool << ": " << PrintableMessage(said, file) << "\n";
        }
    };
    const UploadResult result = UploadSequence(ui, nullptr, std::optional<std::string>(file));
    ui.EndBar();
    if (fileRefused || result.refused) return kExitFile;
    if (ComFault()) return PortFailed(io, "during the upload");
    if (result.failedPage >= 0) {
        io.err << kTool << ": "
               << MsgFill("the bootloader's answer is wrong, the upload was stopped there (no further page, no "
                          "run command): {0}",
                          {CliGerman() ? DescribePageAnswerGerman(result.failedPage, result.answer)
                                       : DescribePageAnswer(result.failedPage, result.answer)})
               << "\n";
        return kExitNoAnswer;
    }
    if (ui.statuses.empty() || ui.statuses.back() != kUploadOk) {
        io.err << kTool << ": " << Msg("the bootloader does not answer (no greeting 0x69): is it installed and RES open?")
               << "\n";
        return kExitNoAnswer;
    }
    const PagePlan plan = PlanPages(HighestAddress);
    io.out << MsgFill("uploaded {0}: pages 0 to {1} and page {2}, then the run command",
                      {Printable(file), std::to_string(plan.last), std::to_string(boot::kLastPage)})
           << "\n";
    return kExitOk;
}

int Terminal(CliStreams& io, const TerminalOptions& options)
{
    if (options.baud != 38400) {
        const std::string mode = "COM" + std::to_string(PortNumber) + ":" + std::to_string(options.baud) + ",N,8,1";
        CloseCom();
        if (OpenCom(mode) != 1) {
            io.err << kTool << ": " << MsgFill("{0} cannot be opened: {1}", {mode, Printable(ComLastError())}) << "\n";
            return kExitNoPort;
        }
    }
    return RunTerminal(io, options);
}

// The actions: each name with its handler, in one table, so an action
// cannot be listed without what it runs.
using Handler = int (*)(CliStreams& io, const CliArgs& args, const TerminalOptions& terminal);

struct Action {
    const char* name;
    Handler run;
    int words;
    std::set<std::string> valued;  // options with a value besides --port
    bool usesPort;
};

const Action kActions[] = {
    {"install", [](CliStreams& io, const CliArgs& a, const TerminalOptions&) {
         const auto file = a.values.find("--file");
         return Install(io, file != a.values.end() ? std::optional<std::string>(file->second) : std::nullopt,
                        !a.Has("--no-verify"));
     }, 0, {"--file"}, true},
    {"calibrate", [](CliStreams& io, const CliArgs&, const TerminalOptions&) { return Calibrate(io); }, 0, {}, true},
    {"upload", [](CliStreams& io, const CliArgs& a, const TerminalOptions&) { return Upload(io, a.words[1]); }, 1, {},
     true},
    {"ports", [](CliStreams& io, const CliArgs&, const TerminalOptions&) { return PrintCliPorts(io); }, 0, {}, false},
    {"terminal", [](CliStreams& io, const CliArgs&, const TerminalOptions& t) { return Terminal(io, t); }, 0,
     {"--baud", "--seconds"}, true},
};

const Action* FindAction(const std::string& name)
{
    for (const Action& a : kActions)
        if (name == a.name) return &a;
    return nullptr;
}

int Usage(CliStreams& io, const std::string& why)
{
    io.err << kTool << ": " << why << "\n" << kTool << ": " << Msg("see korvatest --help") << "\n";
    return kExitUsage;
}

}  // namespace

int KorvatestCli(int argc, const char* const* argv, CliStreams io)
{
    const CliArgs args = ParseCliArgs(argc, argv, {"--port", "--file", "--baud", "--seconds"},
                                      {"--help", "--hex", "--no-verify"});
    if (!args.error.empty()) return Usage(io, args.error);
    if (args.Has("--help")) {
        io.out << KorvatestHelp();
        return FinishOutput(kTool, io, kExitOk);
    }
    if (args.words.empty()) return Usage(io, Msg("no action given"));
    const std::string name = args.words[0];
    const Action* action = FindAction(name);
    if (!action) return Usage(io, MsgFill("unknown action \"{0}\"", {Printable(name)}));
    for (const auto& [option, value] : args.values)
        if (option != "--port" && !action->valued.count(option))
            return Usage(io, MsgFill("{0} does not go with {1}", {option, name}));
    const int words = action->words;
    if (static_cast<int>(args.words.size()) - 1 != words)
        return Usage(io, words == 0 ? MsgFill("{0} takes no argument", {name}) : MsgFill("{0} takes one argument", {name}));
    const auto file = args.values.find("--file");
    if ((words == 1 && args.words[1].empty()) || (file != args.values.end() && file->second.empty()))
        return Usage(io, MsgFill("{0}: empty file name", {name}));

    if (!action->usesPort) {
        if (args.values.count("--port"))
            return Usage(io, MsgFill("--port does not go with {0}: it uses no port", {name}));
        return action->run(io, args, TerminalOptions{});
    }
    if (args.Has("--hex") && name != "terminal") return Usage(io, MsgFill("{0} does not go with {1}", {"--hex", name}));
    if (args.Has("--no-verify") && name != "install") return Usage(io, MsgFill("{0} does not go with {1}", {"--no-verify", name}));
    TerminalOptions terminal;
    if (name == "terminal") {
        if (const auto baud = args.values.find("--baud"); baud != args.values.end()) {
            if (!ParseDecimalWhole(baud->second, terminal.baud) || terminal.baud < 50 || terminal.baud > 4000000)
                return Usage(io, MsgFill("--baud {0}: a rate from 50 to 4000000", {Printable(baud->second)}));
        }
        if (const auto s = args.values.find("--seconds"); s != args.values.end()) {
            if (!ParseDecimalReal(s->second, terminal.seconds) || terminal.seconds > 86400)
                return Usage(io, MsgFill("--seconds {0}: a number from 0 to 86400", {Printable(s->second)}));
        }
        terminal.hex = args.Has("--hex");
    }

    // A C file is built for the ATtiny13 at the 4,8 MHz the installation
    // sets, before the port opens; the upload then takes its HEX file.
    CliArgs run = args;
    if (name == "upload" && IsCSource(args.words[1])) {
        if (const int code = BuildCliProgram(kTool, io, args.words[1], Attiny13(), InstalledClockHz(), run.words[1]))
            return FinishOutput(kTool, io, code);
    }

    // The trace of a virtual board must not be the file this run reads.
    std::string used;
    if (name == "upload") used = run.words[1];
    if (name == "install") used = file != args.values.end() ? file->second : FindBootloaderFile().path;
    const FileInUse inUse(used);
    if (const int code = OpenCliPort(kTool, args, kKorvatestPort, io.err)) return code;
    TimeInit();
    ClearComFault();
    const int code = action->run(io, run, terminal);
    CloseCom();
    return FinishOutput(kTool, io, code);
}
