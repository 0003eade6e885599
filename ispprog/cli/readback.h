// The read-back steps of korvaisp's command line: comparing the flash with
// a HEX file, and the messages for the common failures.
#pragma once

#include "frame/cli_common.h"
#include "isp/flash_image.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr const char* kIspTool = "korvaisp";

// "FILE: cannot be opened: ..." / "FILE: refused by the HEX reader, line 3: ..."
std::string DescribeHexProblem(const std::string& file, const HexLoadResult& r);
// Prints why the chip did not answer; kExitNoAnswer.
int ReportNoAnswer(CliStreams& io, const std::string& when);
// Prints that the chip went silent during a sequence; kExitNoAnswer.
int ReportStoppedAnswering(CliStreams& io, const std::string& during);
// Prints that the signature read (IspLastSignature) is no known part and
// that nothing was erased or written; kExitNoAnswer.
int ReportUnknownPart(CliStreams& io);
// Prints that the part found (IspPart) cannot take the preset and which
// presets it can; kExitUsage.
int ReportPresetNotForPart(CliStreams& io, const std::string& preset);
// Prints that the port failed; kExitPortFailed.
int ReportPortFailed(CliStreams& io, const std::string& during);

// The words of a read session's failures: ReportNoAnswer's "when", and
// "while reading the fuses" / "while the fuses were read" for a port that
// failed and a chip that stopped answering during the reads.
struct ReadTexts {
    std::string noAnswer;
    std::string portFailed;
    std::string stopped;
};
// One read session (IspReadSession) with the command line's messages:
// the slow-clock note once in; with identify the signature first (an
// unknown one ends the session before reads, ReportUnknownPart), so that
// reads works on IspPart(); kExitOk when every read was confirmed, else
// the failure printed and its exit code.
int CliReadSession(CliStreams& io, const ReadTexts& texts, const std::function<void()>& reads,
                   bool identify = true);

// Enters programming mode again and compares every byte file sets with
// the chip's flash. Prints the result; the exit code.
int VerifyAgainstFile(CliStreams& io, const std::string& file);
// The same against the image as it stands: the addresses stored (from
// the load of file, which is only named).
int VerifyLoadedImage(CliStreams& io, const std::string& file,
                      const std::vector<std::uint16_t>& stored);
// Says that the chip answered only at the slow ISP clock, when it did.
void NoteSlowClock(CliStreams& io);
// Reads the whole flash of the part found and expects 0xFF everywhere.
int VerifyBlank(CliStreams& io);
