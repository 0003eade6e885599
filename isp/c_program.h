// A learner's C file where a HEX file is expected: avr-gcc builds it for the
// chip in the socket and the clock its fuses select, avr-objcopy makes the
// HEX file, which takes its place beside the source. Both run with an
// argument list, never through a shell.
#pragma once

#include "parts/part.h"

#include <string>

// Whether the name is a C source ("blink.c", "Übung.C").
bool IsCSource(const std::string& path);
// The HEX file beside the source: "dir/blink.c" -> "dir/blink.hex".
std::string HexBesideSource(const std::string& source);

struct AvrToolchain {
    std::string gcc;      // full paths; "" when not found
    std::string objcopy;
    bool Found() const { return !gcc.empty() && !objcopy.empty(); }
};
// avr-gcc and avr-objcopy from the folders of PATH; on Windows also beside
// the running tool and in its avr-gcc\bin folder.
AvrToolchain FindAvrToolchain();

// The clock a program must be built for: the system clock the fuses
// select, rounded to whole Hz; 0 when nothing runs at those fuses.
long BuildClockHz(const Part& part, const Fuses& fuses);

struct CBuild {
    enum class Result { Built, NoToolchain, Failed, CannotRun, CannotWrite };
    Result result = Result::Failed;
    std::string hexPath;   // with Built: where the HEX file now is
    std::string output;    // the compiler's lines as it printed them
    std::string detail;    // CannotRun, CannotWrite: the system's reason
    long hz = 0;           // the F_CPU it was built with
};

// Builds source for part at hz (-mmcu, -DF_CPU, -Os). The intermediate
// files stay in a folder of their own below the system's temporary folder;
// the HEX file replaces the old one beside the source whole, so a failed
// build leaves the old HEX file as it was.
CBuild BuildCProgram(const std::string& source, const Part& part, long hz, const AvrToolchain& tools);

// The messages the tools give for a build, in English for the message
// table (Msg, GermanMsg give them in the user's language).
inline constexpr const char* kBuildFailed = "the compiler stopped with errors; nothing was written to the chip:";
inline constexpr const char* kBuildCannotRun = "the compiler could not be started; nothing was written to the chip: ";
inline constexpr const char* kBuildCannotWrite =
    "the HEX file cannot be written beside the C file; nothing was written to the chip: ";
inline constexpr const char* kBuildNoClock =
    "the chip's fuses select no clock the board can run, so no F_CPU to build for; nothing was written to the chip "
    "(write a clock preset with korvaisp fuses)";
// The one sentence on what to install, for this platform.
const char* NoToolchainMessage();
// "built blink.c for the ATtiny13 at 4800000 Hz (F_CPU): blink.hex"
inline constexpr const char* kBuiltNote = "built {0} for the {1} at {2} Hz (F_CPU): {3}";
