// Runs another program (the compiler) with an argument list, never through
// a shell, and gives back what it printed. One implementation per platform.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    bool started = false;  // false: the program could not be run (error says why)
    int exitCode = -1;     // its exit code; -1 when it was ended by a signal
    std::string output;    // standard output and standard error, as it printed them
    std::string error;     // why it could not be run, in the system's words
};

// Runs program (a full path) with args (args[0] is its name) in folder,
// waiting for its end. Standard input is empty; output is kept up to
// maxOutput bytes (the rest is read and dropped, so the program never
// blocks on a full pipe).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                         std::size_t maxOutput = 256 * 1024);

// The full path of a program found in the folders of PATH, or "" (on
// Windows, ".exe" is added to a name without it).
std::string FindOnPath(const std::string& name);

// One argument as the Windows C run time splits a command line back into
// argv: quoted where it holds blanks or quotes, backslashes before a quote
// doubled. Plain data, so it is tested on every platform.
std::string QuoteWindowsArgument(const std::string& arg);
