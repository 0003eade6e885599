// korvatest terminal: the supply on (RTS on, DTR off), standard input sent
// to the chip, and what arrives printed (raw, or as hex), until the input
// ends and the given seconds have passed, or until interrupted.
#pragma once

#include "frame/cli_common.h"

struct TerminalOptions {
    long baud = 38400;
    double seconds = 1;
    bool hex = false;
};

// The port is open; returns the exit code.
int RunTerminal(CliStreams& io, const TerminalOptions& options);
