// Bytes on the serial wire between the PC and the chip. 8N1: ten bit times
// a byte. The PC's bytes leave one after another; the chip's soft UART
// sends on PB1, which reaches CTS and RXD without a level shifter, so its
// levels are the TTL ones: idle low, start bit high, a 1 bit low.
#pragma once

#include <cstdint>
#include <deque>

class VirtualBoard;

constexpr long kChipBaud = 38400;  // the bootloader and firmware at 4.8 MHz

// A byte from the PC on its way to the chip: start bit at start, stop bit
// ends at end, sent at the PC's rate.
struct RxByte {
    double start;
    double end;
    std::uint8_t value;
    long baud;
};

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

// The chip's serial output on PB1. Bytes are queued for the PC with their
// arrival (end of the stop bit), so the port's reads and time-outs see them.
class ChipTransmitter {
public:
    explicit ChipTransmitter(VirtualBoard& board) : board_(board) {}

    void SetBaud(long baud) { baud_ = baud; }
    long Baud() const { return baud_; }
    // Sends value from ms on (or when the line is free); returns when the
    // stop bit ends.
    double Send(double ms, std::uint8_t value);
    double FreeAt() const { return freeAt_; }
    // PB1 at ms: idle low, the start bit high, data bits inverted.
    bool Pb1(double ms) const;
    // The chip stops at ms: a byte not complete by then never arrives.
    void Stop(double ms);

private:
    struct Sent {
        double start;
        std::uint8_t value;
    };
    VirtualBoard& board_;
    long baud_ = kChipBaud;
    double freeAt_ = 0;
    std::deque<Sent> sent_;   // bytes still on the wire at the last look
};
