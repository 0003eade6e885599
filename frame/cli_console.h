// The console of the command lines, one implementation per platform. On
// Windows the arguments arrive as UTF-8 (from the wide command line) and
// the console prints UTF-8, so German texts and file names come out right.
#pragma once

// Called first in main: may replace argv with UTF-8 arguments that live
// until the program ends.
void PrepareCliConsole(int& argc, char**& argv);

// Whether standard error is a console (progress as a bar, not lines).
bool StderrIsTerminal();
