// Bytes on the serial wire between the PC and the chip. 8N1: ten bit times
// a byte. The PC's bytes leave one after another; the chip's soft UART
// sends on PB1, which reaches CTS and RXD without a level shifter, so its
// levels are the TTL ones: idle low, start bit high, a 1 bit low.
#pragma once

#include <cstdint>
#include <deque>

inline double BitMs(long baud) { return 1000.0 / static_cast<double>(baud); }
inline double CharMs(long baud) { return 10.0 * BitMs(baud); }

// The PC's transmit line: a byte starts when the one before has left.
class PcTransmitter {
public:
    // When the start bit of a byte written at now leaves.
    double Start(double now, long baud);
    void Reset() { freeAt_ = 0; }

private:
    double freeAt_ = 0;
};
