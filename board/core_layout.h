// What the board needs to know of simavr's core for a part beyond its table
// row (parts/part.h): how wide OSCCAL is, whether our own timer0, INT0 and
// watchdog (written for the ATtiny13's registers and vectors) replace
// simavr's, and whether the stack pointer has a high byte. A part without
// a row here is taken as the ATtiny25/45/85 are: simavr's own peripherals,
// an 8-bit OSCCAL in two ranges, SPH.
#pragma once

#include "parts/part.h"

#include <string_view>

struct CoreLayout {
    std::string_view core;   // simavr's core name
    int osccalBits;          // 7: one range; 8: bit 7 selects the upper range
    bool ownPeripherals;     // board/timer0.h, int0.h, watchdog.h
    bool stackPointerHigh;   // SPH exists (else SP wraps at 8 bits)
};

inline const CoreLayout& LayoutOf(const Part& part)
{
    static constexpr CoreLayout kTiny13{"attiny13", 7, true, false};
    static constexpr CoreLayout kOther{"", 8, false, true};
    return part.simavrCore == kTiny13.core ? kTiny13 : kOther;
}
