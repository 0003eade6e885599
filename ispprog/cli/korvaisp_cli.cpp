#include "ispprog/cli/korvaisp_cli.h"

#include "frame/cli_messages.h"
#include "ispprog/cli/readback.h"
#include "ispprog/core/fuse_presets.h"
#include "ispprog/core/isp_actions.h"
#include "isp/isp_read.h"
#include "files/replace_file.h"
#include "serial/serial_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace {

struct Action {
    int words;                        // arguments after the action's name
    std::set<std::string> options;    // allowed besides --port and --help
    bool usesPort;
};

const std::map<std::string, Action> kActions = {
    {"program", {1, {"--no-verify"}, true}},
    {"erase", {0, {"--no-verify"}, true}},
    {"fuses", {1, {"--read"}, true}},
    {"read", {1, {"--force"}, true}},
    {"verify", {1, {}, true}},
    {"signature", {0, {}, true}},
    {"list", {1, {}, false}},
    {"ports", {0, {}, false}},
};

std::string Help()
{
    std::string presets;
    for (const char* p : kFusePresetTexts) presets += std::string(presets.empty() ? "" : ", ") + "\"" + p + "\"";
    return "Usage: korvaisp ACTION [ARGUMENTS] [--port COMn|DEVICE]\n"
           "Without arguments the window opens.\n"
           "\n"
           "Actions (hold RES at GND for all but list):\n"
           "  program FILE.hex [--no-verify]\n"
           "        the \"Programmieren\" sequence: erase the chip and write FILE.hex page\n"
           "        by page; then enter programming mode again, read the flash back and\n"
           "        compare every byte the file sets (not with --no-verify)\n"
           "  erase [--no-verify]\n"
           "        the \"L\xc3\xb6schen\" sequence; then check that the flash reads blank\n"
           "  fuses PRESET\n"
           "        the \"Fuses programmieren\" sequence with the clock preset PRESET, one of\n"
           "        " + presets + "\n"
           "        (exactly, with case). Any other text is an error here; the window\n"
           "        would write the Default pair for it.\n"
           "  fuses --read\n"
           "        print the fuse low and high bytes\n"
           "  read OUT.hex [--force]\n"
           "        save the whole 1 KB flash as Intel HEX; an existing file is kept\n"
           "        unless --force\n"
           "  verify FILE.hex\n"
           "        compare the flash with every byte FILE.hex sets\n"
           "  signature\n"
           "        print the three signature bytes (1E 90 07: ATtiny13)\n"
           "  list FILE.hex\n"
           "        print the hex listing of FILE.hex as the Program tab shows it;\n"
           "        no port is used\n"
           "  ports\n"
           "        the serial ports found, as the COM menu shows them: number, device,\n"
           "        what it is\n"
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
           "\n" +
           ExitCodeHelp();
}

// Prints a listing line by line.
class PrintedListing : public ListingBox {
public:
    void Clear() override { lines.clear(); }
    void Append(const std::string& line) override { lines.push_back(line); }
    void AddToLast(const std::string& text) override
    {
        if (lines.empty()) lines.emplace_back();
        lines.back() += text;
    }
    int Count() const override { return static_cast<int>(lines.size()); }
    std::vector<std::string> lines;
};

int List(CliStreams& io, const std::string& file)
{
    PrintedListing listing;
    const HexLoadResult r = LoadHexFile(file, &listing);
    if (!r.ok) {
        io.err << kIspTool << ": " << DescribeHexProblem(file, r) << "\n";
        return kExitFile;
    }
    for (const std::string& line : listing.lines) io.out << line << "\n";
    return kExitOk;
}

// The file of program, read once before the port is opened: kExitOk when
// it loaded, holds data and fits the chip's flash; else nothing is sent.
int LoadForProgram(CliStreams& io, const std::string& file, HexLoadResult& loaded)
{
    CliUi ui(kIspTool, io);
    ui.SetFileName(file);
    if (!LoadImageFile(ui, nullptr, file, &loaded)) {
        io.err << kIspTool << ": " << Msg("nothing was programmed") << "\n";
        return kExitFile;
    }
    const auto beyond = std::lower_bound(loaded.stored.begin(), loaded.stored.end(), kChipFlashBytes);
    if (beyond != loaded.stored.end()) {
        io.err << kIspTool << ": " << Printable(file) << " sets data at " << CliHex4(*beyond)
               << ", above the chip's flash (0x0000 to 0x03FF; up to " << CliHex4(loaded.stored.back())
               << "): refused, nothing was programmed\n";
        return kExitFile;
    }
    return kExitOk;
}

int Program(CliStreams& io, const std::string& file, const HexLoadResult& loaded, bool verify)
{
    CliUi ui(kIspTool, io);
    ui.SetLabel("Write");
    ui.SetFileName(file);
    const IspOutcome outcome = WriteLoadedImage(ui);
    ui.EndBar();
    switch (outcome) {
    case IspOutcome::Done:
        break;
    case IspOutcome::Cancelled:
    case IspOutcome::FileRefused:
        io.err << kIspTool << ": " << Msg("nothing was programmed") << "\n";
        return kExitFile;
    case IspOutcome::NoAnswer:
        return ReportNoAnswer(io, "(nothing was erased or written)");
    case IspOutcome::PortFailed:
        return ReportPortFailed(io, "while programming");
    }
    const int pages = HighestAddress / 32 + 1;
    io.out << Msg("programmed ") << Printable(file) << ": " << pages << (pages == 1 ? " page" : " pages") << " ("
           << CliHex4(0) << " to " << CliHex4(pages * 32 - 1) << ")\n";
    // Against the image just written: the file is not read a second time.
    return verify ? VerifyLoadedImage(io, file, loaded.stored) : kExitOk;
}

int Erase(CliStreams& io, bool verify)
{
    CliUi ui(kIspTool, io);
    switch (RunErase(ui)) {
    case IspOutcome::PortFailed:
        return ReportPortFailed(io, "while erasing");
    case IspOutcome::NoAnswer:
        return ReportNoAnswer(io, "(the erase instructions were sent all the same)");
    default:
        break;
    }
    io.out << Msg("erase sequence sent") << "\n";
    return verify ? VerifyBlank(io) : kExitOk;
}

int EnterForRead(CliStreams& io);

int CheckFusesWritten(CliStreams& io)
{
    ClearComFault();
    if (const int code = EnterForRead(io)) return code;
    const FuseBytes f = IspReadFuses();
    const bool answered = IspConfirmReads();
    LeaveProgramming();
    if (ComFault()) return ReportPortFailed(io, "while reading the fuses back");
    if (!answered) return ReportStoppedAnswering(io, "while the fuses were read back");
    if (f.high != HighFuse || f.low != LowFuse) {
        io.err << kIspTool << ": verify mismatch: the chip holds fuses high " << CliHex2(f.high) << ", low "
               << CliHex2(f.low) << " after writing high " << CliHex2(HighFuse) << ", low " << CliHex2(LowFuse)
               << "\n";
        return kExitVerify;
    }
    return kExitOk;
}

int WriteFuses(CliStreams& io, const std::string& preset)
{
    bool known = false;
    for (const char* p : kFusePresetTexts) known = known || preset == p;
    if (!known) {
        io.err << kIspTool << ": unknown fuse preset \"" << preset << "\"; use one of:";
        for (const char* p : kFusePresetTexts) io.err << " \"" << p << "\"";
        io.err << "\n";
        return kExitUsage;
    }
    CliUi ui(kIspTool, io);
    switch (RunFuseProg(ui, preset)) {
    case IspOutcome::Done:
        // The last write's bytes have no echo: reading the pair back shows
        // that the chip took both.
        if (const int code = CheckFusesWritten(io)) return code;
        io.out << "fuses written for \"" << preset << "\": high " << CliHex2(HighFuse) << ", low "
               << CliHex2(LowFuse) << "\n";
        return kExitOk;
    case IspOutcome::PortFailed:
        return ReportPortFailed(io, "while writing the fuses");
    default:
        return ReportNoAnswer(io, "(no 0x53 or 0xA8 echo; the fuse writes were sent all the same)");
    }
}

// Enters programming mode for a read; kExitOk or the failure printed.
int EnterForRead(CliStreams& io)
{
    if (EnterProgrammingForRead()) {
        NoteSlowClock(io);
        return kExitOk;
    }
    LeaveProgramming();
    return ComFault() ? ReportPortFailed(io, "while entering programming mode")
                      : ReportNoAnswer(io, "");
}

int ReadFuses(CliStreams& io)
{
    if (const int code = EnterForRead(io)) return code;
    const FuseBytes f = IspReadFuses();
    const bool answered = IspConfirmReads();
    LeaveProgramming();
    if (ComFault()) return ReportPortFailed(io, "while reading the fuses");
    if (!answered) return ReportStoppedAnswering(io, "while the fuses were read");
    std::string presets;
    for (const char* p : kFusePresetTexts) {
        const FusePair pair = FusePreset(p);
        if (pair.high == f.high && pair.low == f.low)
            presets += std::string(presets.empty() ? "" : ", ") + "\"" + p + "\"";
    }
    io.out << "fuse low:  " << CliHex2(f.low) << "\n"
           << "fuse high: " << CliHex2(f.high) << "\n";
    if (!presets.empty()) io.out << "preset: " << presets << "\n";
    return kExitOk;
}

int Signature(CliStreams& io)
{
    if (const int code = EnterForRead(io)) return code;
    const auto sig = IspReadSignature();
    const bool answered = IspConfirmReads();
    LeaveProgramming();
    if (ComFault()) return ReportPortFailed(io, "while reading the signature");
    if (!answered) return ReportStoppedAnswering(io, "while the signature was read");
    io.out << "signature: " << ByteToHex(sig[0]) << " " << ByteToHex(sig[1]) << " "
           << ByteToHex(sig[2]) << (sig == isp::kAttiny13Signature ? " ATtiny13" : " (not an ATtiny13)")
           << "\n";
    return kExitOk;
}

int ReadFlash(CliStreams& io, const std::string& file, bool force)
{
    if (const int code = EnterForRead(io)) return code;
    CliUi ui(kIspTool, io);
    ui.SetLabel("Read");
    const std::vector<std::uint8_t> flash = IspReadWholeFlash(ui);
    ui.EndBar();
    const bool answered = IspConfirmReads();
    LeaveProgramming();
    if (ComFault()) return ReportPortFailed(io, "while reading the flash");
    if (!answered) return ReportStoppedAnswering(io, "while the flash was read (nothing was written)");

    // Written beside the target and renamed at the end: a failed write never
    // harms an existing file nor leaves a half one. Without --force an
    // existing file is never replaced, even one that appeared while the
    // flash was read.
    std::string error;
    int code = 0;
    if (!ReplaceFile(file, IntelHexText(flash), force ? FileReplace::Always : FileReplace::NeverExisting, error,
                     &code)) {
        io.err << kIspTool << ": " << Printable(file) << ": cannot be written: " << std::strerror(code)
               << (code == EEXIST ? " (use --force to replace it)" : "") << "\n";
        return kExitFile;
    }
    io.out << "read 1024 bytes of flash into " << Printable(file) << "\n";
    return kExitOk;
}

int Run(const std::string& name, const CliArgs& args, CliStreams& io, const HexLoadResult& loaded)
{
    const std::vector<std::string>& w = args.words;
    const std::string arg = w.size() > 1 ? w[1] : "";
    if (name == "list") return List(io, arg);
    if (name == "ports") return PrintCliPorts(io);
    if (name == "program") return Program(io, arg, loaded, !args.Has("--no-verify"));
    if (name == "erase") return Erase(io, !args.Has("--no-verify"));
    if (name == "fuses") return args.Has("--read") ? ReadFuses(io) : WriteFuses(io, arg);
    if (name == "read") return ReadFlash(io, arg, args.Has("--force"));
    if (name == "verify") return VerifyAgainstFile(io, arg);
    return Signature(io);
}

int Usage(CliStreams& io, const std::string& why)
{
    io.err << kIspTool << ": " << why << "\n" << kIspTool << ": " << Msg("see korvaisp --help") << "\n";
    return kExitUsage;
}

}  // namespace

int KorvaispCli(int argc, const char* const* argv, CliStreams io)
{
    const CliArgs args = ParseCliArgs(argc, argv, {"--port"},
                                      {"--help", "--no-verify", "--read", "--force"});
    if (!args.error.empty()) return Usage(io, args.error);
    if (args.Has("--help")) {
        io.out << Help();
        return FinishOutput(kIspTool, io, kExitOk);
    }
    if (args.words.empty()) return Usage(io, Msg("no action given"));
    const std::string name = args.words[0];
    const auto it = kActions.find(name);
    if (it == kActions.end()) return Usage(io, std::string(Msg("unknown action")) + " \"" + Printable(name) + "\"");
    const Action& action = it->second;
    for (const std::string& flag : args.flags)
        if (flag != "--help" && !action.options.count(flag))
            return Usage(io, flag + Msg(" does not go with ") + name);
    if (args.values.count("--port") && !action.usesPort)
        return Usage(io, "--port" + std::string(Msg(" does not go with ")) + name + Msg(": it uses no port"));
    const int words = (name == "fuses" && args.Has("--read")) ? 0 : action.words;
    if (static_cast<int>(args.words.size()) - 1 != words)
        return Usage(io, name + Msg(" takes ") + Msg(words == 0 ? "no argument" : "one argument"));
    if (words == 1 && args.words[1].empty()) return Usage(io, name + Msg(": empty file name"));

    if (name == "read" && !args.Has("--force")) {
        std::error_code ec;
        if (std::filesystem::exists(args.words[1], ec)) {
            io.err << kIspTool << ": " << Printable(args.words[1])
                   << " exists; it is kept (use --force to replace it)\n";
            return kExitFile;
        }
    }
    HexLoadResult loaded;
    if (!action.usesPort) return FinishOutput(kIspTool, io, Run(name, args, io, loaded));
    if (name == "program")
        if (const int code = LoadForProgram(io, args.words[1], loaded)) return code;

    if (const int code = OpenCliPort(kIspTool, args, kKorvaispPort, io.err)) return code;
    TimeInit();
    ClearComFault();
    const int code = Run(name, args, io, loaded);
    CloseCom();
    return FinishOutput(kIspTool, io, code);
}
