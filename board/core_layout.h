// What the board needs to know of simavr's core for a part beyond its table
// row (parts/part.h): how wide OSCCAL is, where timer0's registers and
// vectors are, where INT0 and the watchdog's vector are (for our own
// timer0, INT0 and watchdog in place of simavr's), and whether the stack
// pointer has a high byte. A part without a row here is taken as the
// ATtiny25/45/85 are: an 8-bit OSCCAL in two ranges, their timer0, INT0
// on PB2, WDT vector 12, SPH. Both cores begin with the modules core,
// EEPROM, watchdog, INT0, port B (board/tiny13_layout.h).
#pragma once

#include "board/timer0.h"
#include "parts/part.h"

#include <string_view>

struct CoreLayout {
    std::string_view core;   // simavr's core name
    int osccalBits;          // 7: one range; 8: bit 7 selects the upper range
    const Timer0Registers* timer0;   // board/timer0.h
    int int0Pin;             // INT0 on PBn (board/int0.h)
    int wdtVector;           // WDT's vector (board/watchdog.h)
    bool stackPointerHigh;   // SPH exists (else SP wraps at 8 bits)
};

inline const CoreLayout& LayoutOf(const Part& part)
{
    static constexpr CoreLayout kTiny13{"attiny13", 7, &kTiny13Timer0, 1, 8, false};
    static constexpr CoreLayout kOther{"", 8, &kTinyX5Timer0, 2, 12, true};
    return part.simavrCore == kTiny13.core ? kTiny13 : kOther;
}
