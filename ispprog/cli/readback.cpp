#include "ispprog/cli/readback.h"

#include "frame/cli_messages.h"
#include "ispprog/core/fuse_presets.h"
#include "ispprog/core/isp_actions.h"
#include "isp/isp_read.h"
#include "serial/serial_line.h"

#include <algorithm>

std::string DescribeHexProblem(const std::string& file, const HexLoadResult& r)
{
    const std::string name = Printable(file);
    if (r.notRegular != NotRegular::No) return name + Msg(": cannot be opened: ") + NotRegularWords(r.notRegular, CliGerman());
    if (!r.opened) {
        const std::string why = r.errorCode != 0 ? SystemReason(r.errorCode, CliGerman()) : r.error;
        return name + Msg(": cannot be opened: ") + (why.empty() ? Msg("unknown reason") : Printable(why));
    }
    std::string text = name + Msg(": refused by the HEX reader");
    if (r.problemLine > 0) text += Msg(", line ") + std::to_string(r.problemLine);
    return text + ": " + Printable(r.Problem(CliGerman()));
}

int ReportNoAnswer(CliStreams& io, const std::string& when)
{
    io.err << kIspTool << ": " << Msg("the chip does not answer") << (when.empty() ? "" : " " + Msg(when))
           << Msg(" (no 0x53 echo to Programming Enable, also not at the slower ISP clocks): is the board "
                  "connected and RES held at GND?")
           << "\n";
    return kExitNoAnswer;
}

void NoteSlowClock(CliStreams& io)
{
    if (IspSlowClock()) NoteSlowClockOnce(kIspTool, io);
}

int ReportStoppedAnswering(CliStreams& io, const std::string& during)
{
    io.err << kIspTool << ": " << Msg("the chip stopped answering ") << Msg(during)
           << Msg(" (its instructions came back without their echo): is the board still connected?") << "\n";
    return kExitNoAnswer;
}

int ReportUnknownPart(CliStreams& io)
{
    const Signature& sig = IspLastSignature();
    const bool silent = sig == Signature{0x00, 0x00, 0x00} || sig == Signature{0xFF, 0xFF, 0xFF};
    io.err << kIspTool << ": " << Msg("the chip's signature ") << SignatureText(sig) << Msg(" is no known chip (")
           << KnownPartNames() << Msg("): nothing was erased or written; ")
           << Msg(silent ? "is a chip in the socket, seated well, and RES held at GND?"
                         : "is it another AVR? Put in one of the chips named.")
           << "\n";
    return kExitNoAnswer;
}

int ReportPresetNotForPart(CliStreams& io, const std::string& preset)
{
    const Part& part = IspPart();
    io.err << kIspTool << ": " << Msg("the chip is an ") << part.name << Msg(": its fuses have no clock for \"")
           << Printable(preset) << Msg("\" (the presets are the ATtiny13's); nothing was written; use one of:");
    for (const char* p : PresetTextsFor(part)) io.err << " \"" << p << "\"";
    io.err << "\n";
    return kExitUsage;
}

int ReportPortFailed(CliStreams& io, const std::string& during)
{
    const std::string& why = ComFaultReason();
    io.err << kIspTool << ": " << Msg("the port failed ") << Msg(during) << ": "
           << (why.empty() ? std::string(Msg("device gone or I/O error")) : Printable(PortReasonIn(CliGerman(), why))) << "\n";
    return kExitPortFailed;
}

int CliReadSession(CliStreams& io, const ReadTexts& texts, const std::function<void()>& reads, bool identify)
{
    bool entered = false;
    bool unknown = false;
    const ReadOutcome outcome = IspReadSession([&] {
        entered = true;
        NoteSlowClock(io);
        unknown = identify && !IspIdentifyPart();
        if (!unknown) reads();
    });
    // A signature that is no known part is told as such, even where the
    // confirming read (the maker's byte) could not tell it from silence.
    if (unknown && outcome != ReadOutcome::PortFailed) return ReportUnknownPart(io);
    switch (outcome) {
    case ReadOutcome::Done: return kExitOk;
    case ReadOutcome::NoAnswer: return ReportNoAnswer(io, texts.noAnswer);
    case ReadOutcome::StoppedAnswering: return ReportStoppedAnswering(io, texts.stopped);
    case ReadOutcome::PortFailed: break;
    }
    return ReportPortFailed(io, entered ? texts.portFailed : "while entering programming mode");
}

namespace {

// Reads the addresses back (of the part the signature names; all of its
// flash when addresses is empty); kExitOk with the bytes, or the failure
// printed. beyond, when given, is set instead of reading when an address
// lies above the part's flash.
int ReadBack(CliStreams& io, std::vector<int> addresses, std::vector<std::uint8_t>& got,
             const std::string& label, bool* beyond = nullptr)
{
    ClearComFault();
    return CliReadSession(io, {"for the read-back", "while reading the flash", "while the flash was read back"},
                          [&] {
                              if (addresses.empty()) addresses = ChipFlashAddresses();
                              if (beyond && addresses.back() >= IspPart().flashBytes) {
                                  *beyond = true;
                                  return;
                              }
                              CliUi ui(kIspTool, io);
                              ui.SetLabel(label);
                              got = IspReadFlash(addresses, ui);
                              ui.EndBar();
                          });
}

}  // namespace

int VerifyAgainstFile(CliStreams& io, const std::string& file)
{
    // A file without a data byte proves nothing: refused as program refuses it.
    const HexLoadResult r = LoadHexFile(file, nullptr, true, ProgramLastAddress());
    if (!r.ok) {
        io.err << kIspTool << ": " << DescribeHexProblem(file, r) << "\n"
               << kIspTool << ": " << Msg("nothing was verified") << "\n";
        return kExitFile;
    }
    return VerifyLoadedImage(io, file, r.stored);
}

int VerifyLoadedImage(CliStreams& io, const std::string& file,
                      const std::vector<std::uint16_t>& stored)
{
    const std::vector<int> addresses(stored.begin(), stored.end());  // ascending
    if (addresses.empty()) {
        io.err << kIspTool << ": " << Printable(file) << Msg(" sets no byte: nothing was verified") << "\n";
        return kExitFile;
    }
    std::vector<std::uint8_t> got;
    bool beyondPart = false;
    if (const int code = ReadBack(io, addresses, got, "Verify", &beyondPart); code != kExitOk) return code;
    if (beyondPart) {
        const Part& part = IspPart();
        const auto beyond = std::lower_bound(addresses.begin(), addresses.end(), part.flashBytes);
        io.err << kIspTool << ": "
               << MsgFill("verify failed: {0} sets {1} bytes from {2} on, beyond the {3}'s {4}-byte flash",
                          {Printable(file), std::to_string(addresses.end() - beyond), CliHex4(*beyond), std::string(part.name),
                           std::to_string(part.flashBytes)})
               << "\n";
        return kExitVerify;
    }

    int differ = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (got[i] != FlashImage[addresses[i]] && differ++ == 0) first = i;
    }
    if (differ > 0) {
        io.err << kIspTool << ": " << Msg("verify mismatch at ") << CliHex4(addresses[first]) << Msg(": file ")
               << CliHex2(FlashImage[addresses[first]]) << Msg(", chip ") << CliHex2(got[first]) << " ("
               << differ << Msg(" of ") << addresses.size() << Msg(" bytes differ)") << "\n";
        return kExitVerify;
    }
    io.out << Msg("verified ") << addresses.size() << Msg(" bytes of ") << Printable(file)
           << Msg(": the flash matches") << "\n";
    return kExitOk;
}

int VerifyBlank(CliStreams& io)
{
    std::vector<std::uint8_t> got;
    if (const int code = ReadBack(io, {}, got, "Blank check"); code != kExitOk) return code;
    const auto it = std::find_if(got.begin(), got.end(), [](std::uint8_t b) { return b != 0xFF; });
    if (it != got.end()) {
        const int a = static_cast<int>(it - got.begin());
        io.err << kIspTool << ": " << Msg("verify mismatch: the flash is not blank at ") << CliHex4(a)
               << Msg(": expected 0xFF, chip ") << CliHex2(*it) << "\n";
        return kExitVerify;
    }
    io.out << Msg("verified: all ") << got.size() << Msg(" bytes read 0xFF") << "\n";
    return kExitOk;
}
