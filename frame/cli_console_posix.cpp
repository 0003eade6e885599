/*
 * Serves the console calls on POSIX systems, where only the terminal test has work to do.
 */
#include "frame/cli_console.h"

#include <unistd.h>

void PrepareCliConsole(int&, char**&) {}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void ReleaseOwnConsole() {}
