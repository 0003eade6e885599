/*
 * Turns the outcome of a C build into a message and an exit code for the command line.
 * BuildCliProgram looks up the toolchain itself and hands it to BuildCProgram, so it does not
 * depend on an earlier CheckCliToolchain call. Text goes to io.err alone, which leaves io.out free
 * for results.
 */
#include "frame/cli_build.h"

#include "frame/cli_messages.h"

int CheckCliToolchain(const char* tool, CliStreams& io)
{
    if (FindAvrToolchain().Found()) return kExitOk;
    io.err << tool << ": " << Msg(NoToolchainMessage()) << "\n";
    return kExitFile;
}

int BuildCliProgram(const char* tool, CliStreams& io, const std::string& source, const Part& part, long hz,
                    std::string& hex)
{
    // Refused before the compiler starts, because the build needs a real clock rate.
    if (hz <= 0) {
        io.err << tool << ": " << Msg(kBuildNoClock) << "\n";
        return kExitFile;
    }
    const CBuild build = BuildCProgram(source, part, hz, FindAvrToolchain());
    switch (build.result) {
    case CBuild::Result::Built:
        // hex changes in this case alone; after a failure the caller's string is as it was.
        hex = build.hexPath;
        if (!build.output.empty()) io.err << build.output;  // warnings
        io.err << tool << ": "
               << MsgFill(kBuiltNote, {Printable(source), std::string(part.name), std::to_string(hz), Printable(hex)})
               << "\n";
        return kExitOk;
    case CBuild::Result::NoToolchain:
        io.err << tool << ": " << Msg(NoToolchainMessage()) << "\n";
        return kExitFile;
    case CBuild::Result::Failed:
        io.err << tool << ": " << Msg(kBuildFailed) << "\n" << build.output;
        // Compiler output may lack a final line break; the next message would otherwise continue
        // its last line.
        if (!build.output.empty() && build.output.back() != '\n') io.err << "\n";
        return kExitFile;
    case CBuild::Result::CannotRun:
        io.err << tool << ": " << Msg(kBuildCannotRun) << Printable(build.detail) << "\n";
        return kExitFile;
    case CBuild::Result::CannotWrite:
        io.err << tool << ": " << Msg(kBuildCannotWrite) << Printable(build.detail) << "\n";
        return kExitFile;
    }
    // Reached only by a result value outside the cases above.
    return kExitFile;
}
