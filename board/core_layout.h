// What the board needs to know of simavr's core for a part beyond its table
// row (parts/part.h): how wide OSCCAL is, where timer0's (and timer1's)
// registers and vectors are, where INT0 and the watchdog's vector are (for
// our own timer0, INT0 and watchdog in place of simavr's), whether the stack
// pointer has a high byte, the ADC's variant and whether the core has a USI.
// One layout per core family of the row; both cores begin with the modules
// core, EEPROM, watchdog, INT0, port B (board/tiny13_layout.h).
#pragma once

#include "board/adc.h"
#include "board/timer0.h"
#include "board/timer1.h"
#include "parts/part.h"

struct CoreLayout {
    int osccalBits;          // 7: one range; 8: bit 7 selects the upper range
    const Timer0Registers* timer0;   // board/timer0.h
    const Timer1Registers* timer1;   // board/timer1.h; null: the part has none
    int int0Pin;             // INT0 on PBn (board/int0.h)
    int wdtVector;           // WDT's vector (board/watchdog.h)
    bool stackPointerHigh;   // SPH exists (else SP wraps at 8 bits)
    AdcVariant adc;          // the ADC's channels and references (board/adc.h)
    bool usi;                // the USI at 0x2D..0x30 (board/usi.h)
};

// The layout of the part's family; null for a value that names none (the
// board then runs no core, AvrCore's Problem says why). The switch has no
// default: a family added without its layout does not compile (-Wswitch).
inline const CoreLayout* LayoutOf(const Part& part)
{
    static constexpr CoreLayout kTiny13{7, &kTiny13Timer0, nullptr, 1, 8, false, AdcVariant::Tiny13, false};
    static constexpr CoreLayout kTinyX5{8, &kTinyX5Timer0, &kTinyX5Timer1, 2, 12, true, AdcVariant::TinyX5, true};
    switch (part.family) {
    case CoreFamily::Tiny13: return &kTiny13;
    case CoreFamily::TinyX5: return &kTinyX5;
    }
    return nullptr;
}
