// The chip's serial programming interface: a shift register clocked by SCK
// that frames four-byte instructions. It samples MOSI on the rising edge,
// shifts MISO out on the falling edge, MSB first, and shifts out the byte
// it received before (so byte 2 echoes while byte 3 is clocked).
#pragma once

#include "board/chip.h"
#include "board/trace.h"

#include <cstdint>

class IspSlave {
public:
    IspSlave(Chip& chip, Trace& trace) : chip_(chip), trace_(trace) {}

    // Power-up or RES to GND (at that time): out of programming mode, framing
    // starts over; Programming Enable is taken 20 ms later at the earliest.
    void Reset(BoardNs at);
    void Rise(BoardNs at, bool mosi);
    void Fall(BoardNs at);
    bool Miso() const;
    bool Enabled() const { return enabled_; }
    // The clock's high and low times must last more than two cycles of the
    // chip's clock, the one its fuses selected at the last reset (16 kHz
    // after "128 kHz / 8": more than 0.125 ms). A level of at most this
    // long is too short; 0: no limit known.
    BoardNs MinClockLevel() const { return minLevel_; }
    // A clock level too short for that: the chip misses edges and is out
    // of step until the next reset (it answers nothing).
    void LevelTooShort(BoardNs at, const std::string& what);

    static constexpr BoardNs kEnableAfter = 20 * kNsPerMs;

private:
    void ByteDone(BoardNs at);
    void FrameDone(BoardNs at);

    Chip& chip_;
    Trace& trace_;
    BoardNs resetAt_ = 0;
    double clockHz_ = 0;       // at the last reset
    BoardNs minLevel_ = 0;
    bool enabled_ = false;
    bool lost_ = false;        // out of sync until the next reset
    int bits_ = 0;             // rising edges in the current byte
    int misoBit_ = 0;          // bits shifted out of out_
    std::uint8_t in_ = 0;
    std::uint8_t out_ = 0;
    int got_ = 0;              // bytes of the current instruction
    std::uint8_t frame_[4] = {};
    std::uint8_t outs_[4] = {};
    BoardNs start_ = 0;        // first rising edge of the instruction
    const Instruction* op_ = nullptr;
    bool skip_ = false;        // not carried out (busy)
    bool polling_ = false;     // a read while busy: gives 0xFF
};
