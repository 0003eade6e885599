/*
 * Runs the command line's read sessions on the chip and turns their outcomes into a message and an
 * exit code. CliReadSession is the centre: it enters programming mode, identifies the part, runs
 * the caller's reads and hands a failure to one of the Report functions. ReadBack builds on it to
 * fetch flash bytes, which are then compared with a loaded file or with 0xFF. The file's bytes are
 * not passed along: they stay in the global FlashImage, and the address list says which of them
 * count, so no other file may be loaded between load and comparison.
 */
#include "ispprog/cli/readback.h"

#include "frame/cli_messages.h"
#include "ispprog/core/fuse_presets.h"
#include "ispprog/core/isp_actions.h"
#include "isp/isp_read.h"
#include "serial/serial_line.h"

#include <algorithm>

// Works from the outside in: first a path that is no regular file, then one that could not be
// opened, and last a fault in the contents. The later fields are consulted once the earlier stages
// have passed.
std::string DescribeHexProblem(const std::string& file, const HexLoadResult& r)
{
    const std::string name = Printable(file);
    if (r.notRegular != NotRegular::No)
        return MsgFill("{0}: cannot be opened: {1}", {name, NotRegularWords(r.notRegular, CliGerman())});
    if (!r.opened) {
        // The system's error code wins over the loader's own text; if both are missing, the
        // message still gives "unknown reason" instead of ending at the colon.
        const std::string why = r.errorCode != 0 ? SystemReason(r.errorCode, CliGerman()) : r.error;
        return MsgFill("{0}: cannot be opened: {1}", {name, why.empty() ? Msg("unknown reason") : Printable(why)});
    }
    const std::string problem = Printable(r.Problem(CliGerman()));
    // Without a positive line number the problem concerns no particular line, and the message
    // leaves the line out.
    if (r.problemLine > 0)
        return MsgFill("{0}: refused by the HEX reader, line {1}: {2}",
                       {name, std::to_string(r.problemLine), problem});
    return MsgFill("{0}: refused by the HEX reader: {1}", {name, problem});
}

int ReportNoAnswer(CliStreams& io, const std::string& when)
{
    io.err << kIspTool << ": "
           << (when.empty() ? Msg("the chip does not answer (no 0x53 echo to Programming Enable, also not at the "
                                  "slower ISP clocks): is the board connected and RES held at GND?")
                            : MsgFill("the chip does not answer {0} (no 0x53 echo to Programming Enable, also not at "
                                      "the slower ISP clocks): is the board connected and RES held at GND?",
                                      {Msg(when)}))
           << "\n";
    return kExitNoAnswer;
}

void NoteSlowClock(CliStreams& io)
{
    if (IspSlowClock()) NoteSlowClockOnce(kIspTool, io);
}

int ReportStoppedAnswering(CliStreams& io, const std::string& during)
{
    io.err << kIspTool << ": "
           << MsgFill("the chip stopped answering {0} (its instructions came back without their echo): is the "
                      "board still connected?",
                      {Msg(during)})
           << "\n";
    return kExitNoAnswer;
}

int ReportUnknownPart(CliStreams& io)
{
    const Signature& sig = IspLastSignature();
    // All zeros or all ones is what a data line stuck at one level delivers, so the hint then asks
    // about socket and RES. Any other unknown signature points to a different chip that did
    // answer.
    const bool silent = sig == Signature{0x00, 0x00, 0x00} || sig == Signature{0xFF, 0xFF, 0xFF};
    // Both messages take the same two values. The named list keeps its strings alive until the end
    // of the function, so either branch may use it.
    const std::initializer_list<std::string> values = {SignatureText(sig), KnownPartNames()};
    io.err << kIspTool << ": "
           << (silent ? MsgFill("the chip's signature {0} is no known chip ({1}): nothing was erased or written; "
                                "is a chip in the socket, seated well, and RES held at GND?",
                                values)
                      : MsgFill("the chip's signature {0} is no known chip ({1}): nothing was erased or written; "
                                "is it another AVR? Put in one of the chips named.",
                                values))
           << "\n";
    return kExitNoAnswer;
}

int ReportPresetNotForPart(CliStreams& io, const std::string& preset)
{
    const Part& part = IspPart();
    io.err << kIspTool << ": "
           << MsgFill("the chip is an {0}: its fuses have no clock for \"{1}\" (the presets are the ATtiny13's); "
                      "nothing was written; use one of:",
                      {std::string(part.name), Printable(preset)});
    // The usable presets follow the message on the same line, which ends with the line break after
    // the loop.
    for (const char* p : PresetTextsFor(part)) io.err << " \"" << p << "\"";
    io.err << "\n";
    return kExitUsage;
}

int ReportPortFailed(CliStreams& io, const std::string& during)
{
    const std::string& why = ComFaultReason();
    io.err << kIspTool << ": "
           << MsgFill("the port failed {0}: {1}",
                      {Msg(during), why.empty() ? std::string(Msg("device gone or I/O error"))
                                                : Printable(PortReasonIn(CliGerman(), why))})
           << "\n";
    return kExitPortFailed;
}

int CliReadSession(CliStreams& io, const ReadTexts& texts, const std::function<void()>& reads, bool identify)
{
    // Both flags are set inside the callback and evaluated after the session has ended: entered
    // separates a port that failed on the way into programming mode from one that failed later,
    // and unknown carries the result of the identification.
    bool entered = false;
    bool unknown = false;
    const ReadOutcome outcome = IspReadSession([&] {
        entered = true;
        NoteSlowClock(io);
        // With identify false the signature is not read here, and IspPart() stays as it was before
        // the call.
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
    // Drops a port fault left by an earlier step, so that it is not charged to this read-back.
    ClearComFault();
    return CliReadSession(io, {"for the read-back", "while reading the flash", "while the flash was read back"},
                          [&] {
                              // The whole-flash list can be made no earlier than here, because the
                              // part and its size are known only after the identification. The
                              // vector is a by-value parameter, so filling it leaves the caller's
                              // list alone.
                              if (addresses.empty()) addresses = ChipFlashAddresses();
                              // Looking at the last address is enough because the list is
                              // ascending. With 1024 bytes of flash, 0x03FF is still read and
                              // 0x0400 sets beyond.
                              if (beyond && addresses.back() >= IspPart().flashBytes) {
                                  *beyond = true;
                                  // Leaving here is no failure of the session, so the result can
                                  // be kExitOk with got empty. The caller must test its flag
                                  // before it indexes got.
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
    // This check must come before ReadBack, which takes an empty list as the whole flash. The
    // comparison below would then run over no address and report success.
    if (addresses.empty()) {
        io.err << kIspTool << ": " << MsgFill("{0} sets no byte: nothing was verified", {Printable(file)}) << "\n";
        return kExitFile;
    }
    std::vector<std::uint8_t> got;
    bool beyondPart = false;
    if (const int code = ReadBack(io, addresses, got, "Verify", &beyondPart); code != kExitOk) return code;
    if (beyondPart) {
        const Part& part = IspPart();
        // Finds the first address outside the flash; one exists, since beyondPart was set. For
        // addresses 0x03FE to 0x0401 and 1024 bytes it points at 0x0400, and two bytes are
        // reported.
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
        // got runs parallel to addresses, while FlashImage is indexed by the address itself. The
        // count goes up on a mismatch only, and first keeps the index of the earliest one:
        // mismatches at indices 4 and 9 give first = 4 and differ = 2.
        if (got[i] != FlashImage[addresses[i]] && differ++ == 0) first = i;
    }
    if (differ > 0) {
        io.err << kIspTool << ": "
               << MsgFill("verify mismatch at {0}: file {1}, chip {2} ({3} of {4} bytes differ)",
                          {CliHex4(addresses[first]), CliHex2(FlashImage[addresses[first]]), CliHex2(got[first]),
                           std::to_string(differ), std::to_string(addresses.size())})
               << "\n";
        return kExitVerify;
    }
    io.out << MsgFill("verified {0} bytes of {1}: the flash matches", {std::to_string(addresses.size()), Printable(file)})
           << "\n";
    return kExitOk;
}

int VerifyBlank(CliStreams& io)
{
    std::vector<std::uint8_t> got;
    // The empty list asks ReadBack for the part's whole flash, so the index into got serves as the
    // address below.
    if (const int code = ReadBack(io, {}, got, "Blank check"); code != kExitOk) return code;
    const auto it = std::find_if(got.begin(), got.end(), [](std::uint8_t b) { return b != 0xFF; });
    if (it != got.end()) {
        const int a = static_cast<int>(it - got.begin());
        io.err << kIspTool << ": "
               << MsgFill("verify mismatch: the flash is not blank at {0}: expected 0xFF, chip {1}",
                          {CliHex4(a), CliHex2(*it)})
               << "\n";
        return kExitVerify;
    }
    io.out << MsgFill("verified: all {0} bytes read 0xFF", {std::to_string(got.size())}) << "\n";
    return kExitOk;
}
