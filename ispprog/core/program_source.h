// "Programmieren" with a C file: the chip's signature and fuses read by
// ISP first, the file built for that part and the clock its fuses select,
// listed with that clock, then written as a HEX file is.
#pragma once

#include "ispprog/core/isp_actions.h"

#include <string>

// Nothing is erased or written when the chip does not answer, is no known
// part, or the build fails (told through ui).
// overBootloader: as RunProgramHex's.
IspOutcome RunProgramSource(SequenceUi& ui, ListingBox* listing, const std::string& source,
                            const std::function<bool()>& overBootloader = nullptr);
