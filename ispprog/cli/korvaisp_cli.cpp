#include "ispprog/cli/korvaisp_cli.h"

#include "board/board_port.h"
#include "frame/cli_build.h"
#include "frame/cli_messages.h"
#include "ispprog/cli/korvaisp_help.h"
#include "ispprog/cli/readback.h"
#include "ispprog/core/fuse_presets.h"
#include "ispprog/core/isp_actions.h"
#include "isp/isp_read.h"
#include "files/files_in_use.h"
#include "files/replace_file.h"
#include "files/utf8_path.h"
#include "serial/serial_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace {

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
    const HexLoadResult r = LoadHexFile(file, &listing, false, ProgramLastAddress());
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
    // The message says what was wrong and that nothing was programmed.
    if (!LoadImageFile(ui, nullptr, file, &loaded)) return kExitFile;
    return kExitOk;
}

// The file sets data above the flash of the part the signature named.
int ReportBeyondPart(CliStreams& io, const std::string& file, const HexLoadResult& loaded)
{
    const Part& part = IspPart();
    const auto beyond = std::lower_bound(loaded.stored.begin(), loaded.stored.end(), part.flashBytes);
    io.err << kIspTool << ": "
           << MsgFill("{0} sets data at {1}, above the chip's flash ({2}: {3}, 0x0000 to {4}; up to {5}): refused, "
                      "nothing was programmed",
                      {Printable(file), CliHex4(beyond != loaded.stored.end() ? *beyond : HighestAddress),
                       std::string(part.name), FlashSizeText(part), LastFlashAddressText(part),
                       CliHex4(HighestAddress)})
           << "\n";
    return kExitFile;
}

int Program(CliStreams& io, const std::string& file, const HexLoadResult& loaded, bool verify)
{
    CliUi ui(kIspTool, io);
    ui.SetLabel("Write");
    ui.SetFileName(file);
    // A note, never a question: scripts run on.
    const IspOutcome outcome = WriteLoadedImage(ui, true, [&] {
        ui.EndBar();
        io.err << kIspTool << ": " << MsgFill("note: {0}", {BootloaderEraseNote(CliGerman())}) << "\n";
        return true;
    });
    ui.EndBar();
    switch (outcome) {
    case IspOutcome::Done:
        break;
    case IspOutcome::NoAnswer:
        return ReportNoAnswer(io, "(nothing was erased or written)");
    case IspOutcome::StoppedWriting:
        io.err << kIspTool << ": " << StoppedWritingMessage(CliGerman()) << "\n";
        return kExitNoAnswer;
    case IspOutcome::PortFailed: {
        const int code = ReportPortFailed(io, "while programming");
        if (LastWriteErased()) io.err << kIspTool << ": " << PortFailedAfterEraseMessage(CliGerman()) << "\n";
        return code;
    }
    case IspOutcome::UnknownPart:
        return ReportUnknownPart(io);
    case IspOutcome::BeyondPart:
        return ReportBeyondPart(io, file, loaded);
    default:
        io.err << kIspTool << ": " << Msg("nothing was programmed") << "\n";
        return kExitFile;
    }
    const int pageBytes = IspPart().flashPageBytes;
    const int pages = HighestAddress / pageBytes + 1;
    const std::initializer_list<std::string> values = {Printable(file), std::to_string(pages), CliHex4(0),
                                                       CliHex4(pages * pageBytes - 1)};
    io.out << (pages == 1 ? MsgFill("programmed {0}: {1} page ({2} to {3})", values)
                          : MsgFill("programmed {0}: {1} pages ({2} to {3})", values))
           << "\n";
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
        return ReportNoAnswer(io, "(nothing was erased)");
    case IspOutcome::UnknownPart:
        return ReportUnknownPart(io);
    default:
        break;
    }
    io.out << Msg("erase sequence sent") << "\n";
    return verify ? VerifyBlank(io) : kExitOk;
}

int CheckFusesWritten(CliStreams& io)
{
    ClearComFault();
    FuseBytes f;
    // The writes were echoed: a read-back that fails does not undo them.
    const std::initializer_list<std::string> fuses = {CliHex2(HighFuse), CliHex2(LowFuse)};
    bool entered = false;
    const ReadOutcome outcome = IspReadSession([&] {
        entered = true;
        NoteSlowClock(io);
        if (IspIdentifyPart()) f = IspReadFuses();
    });
    switch (outcome) {
    case ReadOutcome::Done:
        break;
    case ReadOutcome::NoAnswer:
    case ReadOutcome::StoppedAnswering:
        io.err << kIspTool << ": "
               << (outcome == ReadOutcome::NoAnswer
                       ? MsgFill("the fuses were written (high {0}, low {1}), but the chip does not answer for the "
                                 "read-back (no 0x53 echo to Programming Enable): they are not verified; is the "
                                 "board still connected and RES held at GND? Check them with korvaisp fuses --read",
                                 fuses)
                       : MsgFill("the fuses were written (high {0}, low {1}), but the chip stopped answering while "
                                 "they were read back: they are not verified; is the board still connected? Check "
                                 "them with korvaisp fuses --read",
                                 fuses))
               << "\n";
        return kExitNoAnswer;
    case ReadOutcome::PortFailed:
        io.err << kIspTool << ": " << MsgFill("the fuses were written (high {0}, low {1})", fuses) << "\n";
        return ReportPortFailed(io, entered ? "while reading the fuses back" : "while entering programming mode for the read-back");
    }
    const bool extended = IspPart().fuseBytes > 2;
    if (f.high != HighFuse || f.low != LowFuse || (extended && f.extended != ExtendedFuse)) {
        io.err << kIspTool << ": "
               << (extended ? MsgFill("verify mismatch: the chip holds fuses high {0}, low {1}, extended {2} after "
                                      "writing high {3}, low {4}, extended {5}",
                                      {CliHex2(f.high), CliHex2(f.low), CliHex2(f.extended), CliHex2(HighFuse),
                                       CliHex2(LowFuse), CliHex2(ExtendedFuse)})
                            : MsgFill("verify mismatch: the chip holds fuses high {0}, low {1} after writing high "
                                      "{2}, low {3}",
                                      {CliHex2(f.high), CliHex2(f.low), CliHex2(HighFuse), CliHex2(LowFuse)}))
               << "\n";
        return kExitVerify;
    }
    return kExitOk;
}

// kExitOk for a preset of the table, else the choices printed.
int CheckPreset(CliStreams& io, const std::string& preset)
{
    if (FindPreset(preset)) return kExitOk;
    io.err << kIspTool << ": " << MsgFill("unknown fuse preset \"{0}\"; use one of:", {Printable(preset)});
    for (const char* p : kFusePresetTexts) io.err << " \"" << p << "\"";
    io.err << "\n";
    return kExitUsage;
}

int WriteFuses(CliStreams& io, const std::string& preset)
{
    if (const int code = CheckPreset(io, preset)) return code;
    CliUi ui(kIspTool, io);
    switch (RunFuseProg(ui, preset)) {
    case IspOutcome::Done:
        // The last write's bytes have no echo: reading the pair back shows
        // that the chip took both.
        if (const int code = CheckFusesWritten(io)) return code;
        io.out << (IspPart().fuseBytes > 2
                       ? MsgFill("fuses written for \"{0}\": high {1}, low {2}, extended {3} ({4})",
                                 {FindPreset(preset)->text, CliHex2(HighFuse), CliHex2(LowFuse),
                                  CliHex2(ExtendedFuse), std::string(IspPart().name)})
                       : MsgFill("fuses written for \"{0}\": high {1}, low {2}",
                                 {FindPreset(preset)->text, CliHex2(HighFuse), CliHex2(LowFuse)}))
               << "\n";
        return kExitOk;
    case IspOutcome::PortFailed:
        return ReportPortFailed(io, "while writing the fuses");
    case IspOutcome::UnknownPart:
        return ReportUnknownPart(io);
    case IspOutcome::PresetNotForPart:
        return ReportPresetNotForPart(io, preset);
    case IspOutcome::UnknownPreset:
        return CheckPreset(io, preset);
    case IspOutcome::FusesNotConfirmed:
        return ReportStoppedAnswering(io, "while the fuses were written");
    default:
        return ReportNoAnswer(io, "(nothing was written)");
    }
}

int ReadFuses(CliStreams& io)
{
    FuseBytes f;
    if (const int code = CliReadSession(io, {"", "while reading the fuses", "while the fuses were read"},
                                        [&] { f = IspReadFuses(); }))
        return code;
    const Part& part = IspPart();
    const bool extended = part.fuseBytes > 2;
    std::string presets;
    for (const char* p : PresetTextsFor(part)) {
        const Fuses want = *PresetFuses(part, p);
        if (want[1] == f.high && want[0] == f.low && (!extended || want[2] == f.extended))
            presets += std::string(presets.empty() ? "" : ", ") + "\"" + p + "\"";
    }
    io.out << "fuse low:  " << CliHex2(f.low) << "\n"
           << "fuse high: " << CliHex2(f.high) << "\n";
    if (extended) io.out << "fuse extended: " << CliHex2(f.extended) << " (" << part.name << ")\n";
    if (!presets.empty()) io.out << "preset: " << presets << "\n";
    return kExitOk;
}

int Signature(CliStreams& io)
{
    std::array<std::uint8_t, 3> sig{};
    if (const int code = CliReadSession(io, {"", "while reading the signature", "while the signature was read"},
                                        [&] { sig = IspReadSignature(); }, false))
        return code;
    const Part* part = PartBySignature(sig);
    io.out << "signature: " << SignatureText(sig) << " "
           << (part ? std::string(part->name) : std::string(Msg("(no known chip)"))) << "\n";
    return kExitOk;
}

int ReadFlash(CliStreams& io, const std::string& file, bool force)
{
    std::vector<std::uint8_t> flash;
    if (const int code = CliReadSession(io, {"", "while reading the flash", "while the flash was read (nothing was written)"},
                                        [&] {
                                            CliUi ui(kIspTool, io);
                                            ui.SetLabel("Read");
                                            flash = IspReadWholeFlash(ui);
                                            ui.EndBar();
                                        }))
        return code;

    // Written beside the target and renamed at the end: a failed write never
    // harms an existing file nor leaves a half one. Without --force an
    // existing file is never replaced, even one that appeared while the
    // flash was read.
    std::string error;
    int code = 0;
    if (!ReplaceFile(file, IntelHexText(flash), force ? FileReplace::Always : FileReplace::NeverExisting, error,
                     &code)) {
        io.err << kIspTool << ": "
               << (code == EEXIST ? MsgFill("{0}: cannot be written: {1} (use --force to replace it)",
                                            {Printable(file), std::strerror(code)})
                                  : MsgFill("{0}: cannot be written: {1}", {Printable(file), std::strerror(code)}))
               << "\n";
        return kExitFile;
    }
    io.out << MsgFill("read {0} bytes of flash into {1}", {std::to_string(flash.size()), Printable(file)}) << "\n";
    return kExitOk;
}

// The actions: each name with its handler, in one table, so an action
// cannot be listed without what it runs. A handler gets the arguments
// (words[1] is the action's argument) and the file program loaded.
using Handler = int (*)(CliStreams& io, const CliArgs& args, const HexLoadResult& loaded);

struct Action {
    const char* name;
    Handler run;
    int words;                        // arguments after the action's name
    std::set<std::string> options;    // allowed besides --port and --help
    bool usesPort;
};

std::string Arg(const CliArgs& args) { return args.words.size() > 1 ? args.words[1] : ""; }

const Action kActions[] = {
    {"program", [](CliStreams& io, const CliArgs& a, const HexLoadResult& loaded) {
         return Program(io, Arg(a), loaded, !a.Has("--no-verify"));
     }, 1, {"--no-verify"}, true},
    {"erase", [](CliStreams& io, const CliArgs& a, const HexLoadResult&) { return Erase(io, !a.Has("--no-verify")); },
     0, {"--no-verify"}, true},
    {"fuses", [](CliStreams& io, const CliArgs& a, const HexLoadResult&) {
         return a.Has("--read") ? ReadFuses(io) : WriteFuses(io, Arg(a));
     }, 1, {"--read"}, true},
    {"read", [](CliStreams& io, const CliArgs& a, const HexLoadResult&) {
         return ReadFlash(io, Arg(a), a.Has("--force"));
     }, 1, {"--force"}, true},
    {"verify", [](CliStreams& io, const CliArgs& a, const HexLoadResult&) { return VerifyAgainstFile(io, Arg(a)); },
     1, {}, true},
    {"signature", [](CliStreams& io, const CliArgs&, const HexLoadResult&) { return Signature(io); }, 0, {}, true},
    {"list", [](CliStreams& io, const CliArgs& a, const HexLoadResult&) { return List(io, Arg(a)); }, 1, {}, false},
    {"ports", [](CliStreams& io, const CliArgs&, const HexLoadResult&) { return PrintCliPorts(io); }, 0, {}, false},
};

const Action* FindAction(const std::string& name)
{
    for (const Action& a : kActions)
        if (name == a.name) return &a;
    return nullptr;
}

// A C file for program: the chip's signature and fuses are read first, so
// that it is built for the part in the socket and the clock it runs at.
int BuildForChip(CliStreams& io, const std::string& source, std::string& hex)
{
    FuseBytes f;
    if (const int code = CliReadSession(io, {"", "while reading the fuses", "while the fuses were read"},
                                        [&] { f = IspReadFuses(); }))
        return code;
    const Part& part = IspPart();
    return BuildCliProgram(kIspTool, io, source, part, BuildClockHz(part, Fuses{f.low, f.high, f.extended}), hex);
}

// kExitFile when file is the virtual board's state file: the one
// KORVANO_BOARD_STATE names, or without it the shared chip's file.
int RefuseBoardStateFile(CliStreams& io, const std::string& file)
{
    const char* state = std::getenv("KORVANO_BOARD_STATE");
    std::string error;
    const std::string chip = state ? std::string(state) : SharedChipFile(error);
    if (chip.empty()) return kExitOk;
    // Its lock file too: replaced, it would let a second board in.
    const bool lock = SameFileOrName(file, chip + ".lock");
    if (!lock && !SameFileOrName(file, chip)) return kExitOk;
    const std::initializer_list<std::string> name = {Printable(file)};
    io.err << kIspTool << ": "
           << (lock    ? MsgFill("{0} is the lock file of the virtual board's state file; it is kept, name another file",
                                 name)
               : state ? MsgFill("{0} is the virtual board's state file (KORVANO_BOARD_STATE); it is kept, name "
                                 "another file",
                                 name)
                       : MsgFill("{0} is the virtual board's shared chip file; it is kept, name another file", name))
           << "\n";
    return kExitFile;
}

// kExitFile, before the chip is read, when the read-out could not be
// written: the name is a folder, a device, a pipe or a link (/dev/stdout),
// or no file can be made in its folder (a probe file is written there the
// way the read-out will be, and removed).
int RefuseUnwritableOutput(CliStreams& io, const std::string& file)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status what = fs::symlink_status(PathOf(file), ec);
    if (fs::exists(what) && !fs::is_regular_file(what)) {
        io.err << kIspTool << ": "
               << MsgFill("{0} is no plain file (a folder, device, pipe or link); it is kept, name another file",
                          {Printable(file)})
               << "\n";
        return kExitFile;
    }
    // Names reach std::filesystem as UTF-8 (PathOf), and leave it so.
    const fs::path target = PathOf(file);
    std::random_device random;
    const fs::path probe = target.parent_path() / PathOf("." + Utf8FromPath(target.filename()) + ".check-" +
                                                         std::to_string(random() % 1000000000u));
    std::string error;
    int code = 0;
    if (!ReplaceFile(Utf8FromPath(probe), "", FileReplace::NeverExisting, error, &code)) {
        io.err << kIspTool << ": "
               << MsgFill("{0}: cannot be written: {1} (nothing was read from the chip)",
                          {Printable(file), std::strerror(code)})
               << "\n";
        return kExitFile;
    }
    fs::remove(probe, ec);
    return kExitOk;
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
        io.out << KorvaispHelp();
        return FinishOutput(kIspTool, io, kExitOk);
    }
    if (args.words.empty()) return Usage(io, Msg("no action given"));
    const std::string name = args.words[0];
    const Action* found = FindAction(name);
    if (!found) return Usage(io, MsgFill("unknown action \"{0}\"", {Printable(name)}));
    const Action& action = *found;
    for (const std::string& flag : args.flags)
        if (flag != "--help" && !action.options.count(flag))
            return Usage(io, MsgFill("{0} does not go with {1}", {flag, name}));
    if (args.values.count("--port") && !action.usesPort)
        return Usage(io, MsgFill("--port does not go with {0}: it uses no port", {name}));
    const int words = (name == "fuses" && args.Has("--read")) ? 0 : action.words;
    if (static_cast<int>(args.words.size()) - 1 != words)
        return Usage(io, words == 0 ? MsgFill("{0} takes no argument", {name}) : MsgFill("{0} takes one argument", {name}));
    if (words == 1 && args.words[1].empty()) return Usage(io, MsgFill("{0}: empty file name", {name}));

    // The board's own state file holds the chip: a read-out written there
    // would leave the board unusable ("not a board state file").
    if (name == "read")
        if (const int code = RefuseBoardStateFile(io, args.words[1])) return code;
    if (name == "read")
        if (const int code = RefuseUnwritableOutput(io, args.words[1])) return code;
    if (name == "read" && !args.Has("--force")) {
        std::error_code ec;
        if (std::filesystem::exists(PathOf(args.words[1]), ec)) {
            io.err << kIspTool << ": "
                   << MsgFill("{0} exists; it is kept (use --force to replace it)", {Printable(args.words[1])})
                   << "\n";
            return kExitFile;
        }
    }
    HexLoadResult loaded;
    if (!action.usesPort) return FinishOutput(kIspTool, io, action.run(io, args, loaded));
    const bool source = name == "program" && IsCSource(args.words[1]);
    if (source) {
        if (const int code = CheckCliToolchain(kIspTool, io)) return code;
    } else if (name == "program") {
        if (const int code = LoadForProgram(io, args.words[1], loaded)) return code;
    }
    // What will be sent is checked before the port opens.
    if (name == "fuses" && !args.Has("--read"))
        if (const int code = CheckPreset(io, args.words[1])) return code;

    // The trace of a virtual board must not be the file this run reads or writes.
    const bool namesFile = words == 1 && name != "fuses";
    const FileInUse inUse(namesFile ? args.words[1] : std::string());
    if (const int code = OpenCliPort(kIspTool, args, kKorvaispPort, io.err)) return code;
    TimeInit();
    ClearComFault();
    CliArgs run = args;
    if (source) {
        // Built for the chip found, then loaded as a HEX file named on the line.
        int code = BuildForChip(io, args.words[1], run.words[1]);
        if (code == kExitOk) code = LoadForProgram(io, run.words[1], loaded);
        if (code != kExitOk) {
            CloseCom();
            return FinishOutput(kIspTool, io, code);
        }
    }
    const int code = action.run(io, run, loaded);
    CloseCom();
    return FinishOutput(kIspTool, io, code);
}
