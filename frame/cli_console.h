// The console of the command lines, one implementation per platform. On
// Windows the arguments arrive as UTF-8 (from the wide command line) and
// the console prints UTF-8, so German texts and file names come out right.
#pragma once

// Called first in main: may replace argv with UTF-8 arguments that live
// until the program ends.
void PrepareCliConsole(int& argc, char**& argv);

// Whether standard error is a console (progress as a bar, not lines).
bool StderrIsTerminal();

// Before the window of a program started without arguments: on Windows a
// console that belongs to this program alone (a double click in Explorer
// made it) is let go, so no empty console window stays beside the window;
// a console shared with cmd or PowerShell stays, and they wait until the
// window closes, as a terminal does on Linux. Nothing on Linux.
void ReleaseOwnConsole();
