// A C file named on the command line: built with avr-gcc before anything
// is sent to the chip, with the compiler's lines on standard error.
#pragma once

#include "frame/cli_common.h"
#include "isp/c_program.h"

#include <string>

// kExitOk when avr-gcc and avr-objcopy are there; else the one sentence on
// what to install, and kExitFile.
int CheckCliToolchain(const char* tool, CliStreams& io);
// Builds source for part at hz; kExitOk with hex set to the HEX file beside
// it (and a line saying so on standard error), else the compiler's lines
// or the reason, and kExitFile. Nothing is sent to the chip.
int BuildCliProgram(const char* tool, CliStreams& io, const std::string& source, const Part& part, long hz,
                    std::string& hex);
