// korvatest from the command line: one action per run, no window.
#pragma once

#include "frame/cli_common.h"

// Runs the action argv names (argv[0] is the program) and returns the exit
// code (CliExit). The port is opened on the serial line unit's current
// opener and clock, and closed again at the end.
int KorvatestCli(int argc, const char* const* argv, CliStreams io);
