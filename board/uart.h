// Bytes on the serial wire between the PC and the chip. 8N1: ten bit times
// a byte. The PC's bytes leave one after another; the chip's soft UART
// sends on PB1, which reaches CTS and RXD without a level shifter, so its
// levels are the TTL ones: idle low, start bit high, a 1 bit low.
#pragma once

#include "board/board_time.h"

// n bit times at baud, to the nearest ns.
inline BoardNs BitsNs(std::int64_t bits, long baud) { return PeriodsToNs(bits, baud); }
inline BoardNs CharNs(long baud) { return BitsNs(10, baud); }

// The PC's transmit line: a byte starts when the one before has left.
class PcTransmitter {
public:
    // When the start bit of a byte written at now leaves.
    BoardNs Start(BoardNs now, long baud);
    void Reset() { freeAt_ = 0; }

private:
    // Bytes back to back are timed from the first one, so that rounding
    // each to the ns does not add up.
    BoardNs runStart_ = 0;
    std::int64_t runBytes_ = 0;
    long runBaud_ = 0;
    BoardNs freeAt_ = 0;
};
