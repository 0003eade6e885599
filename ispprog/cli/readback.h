// The read-back steps of korvaisp's command line: comparing the flash with
// a HEX file, and the messages for the common failures.
#pragma once

#include "frame/cli_common.h"
#include "isp/flash_image.h"

#include <string>

constexpr const char* kIspTool = "korvaisp";

// "FILE: cannot be opened: ..." / "FILE: refused by the HEX reader, line 3: ..."
std::string DescribeHexProblem(const std::string& file, const HexLoadResult& r);
// Prints why the chip did not answer; kExitNoAnswer.
int ReportNoAnswer(CliStreams& io, const std::string& when);
// Prints that the port failed; kExitPortFailed.
int ReportPortFailed(CliStreams& io, const std::string& during);

// Enters programming mode again and compares every byte file sets with
// the chip's flash. Prints the result; the exit code.
int VerifyAgainstFile(CliStreams& io, const std::string& file);
// Reads the whole flash and expects 0xFF everywhere.
int VerifyBlank(CliStreams& io);
