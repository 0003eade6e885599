// A C file chosen in a window (korvaisp's "Programmieren", korvatest's
// "Hex-Datei laden"): built with avr-gcc before anything is sent, the
// outcome told in German through the sequence's message box.
#pragma once

#include "isp/c_program.h"
#include "isp/sequence_ui.h"

#include <string>

// The HEX file's path beside the source; "" after a message box that says
// why (no compiler, the compiler's lines under a German sentence, a file
// that cannot be written).
std::string BuildForWindow(SequenceUi& ui, const std::string& source, const Part& part, long hz);
// The listing's line after the HEX lines: the clock the program was built for.
std::string BuiltForLine(const Part& part, long hz);
// The one sentence on what to install, for a message box.
std::string NoToolchainWindowMessage();
