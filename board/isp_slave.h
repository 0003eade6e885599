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

    // Power-up or RES to GND at ms: out of programming mode, framing
    // starts over; Programming Enable is taken 20 ms later at the earliest.
    void Reset(double ms);
    void Rise(double ms, bool mosi);
    void Fall(double ms);
    bool Miso() const;
    bool Enabled() const { return enabled_; }
    // The clock's high and low times must last more than two cycles of the
    // chip's clock, the one its fuses selected at the last reset (16 kHz
    // after "128 kHz / 8": more than 0.125 ms). 0: no limit known.
    double MinClockLevelMs() const { return minLevelMs_; }
    // A clock level too short for that: the chip misses edges and is out
    // of step until the next reset (it answers nothing).
    void LevelTooShort(double ms, const std::string& what);

    static constexpr double kEnableAfterMs = 20.0;

private:
    void ByteDone(double ms);
    void FrameDone(double ms);

    Chip& chip_;
    Trace& trace_;
    double resetAt_ = 0;
    double minLevelMs_ = 0;
    bool enabled_ = false;
    bool lost_ = false;        // out of sync until the next reset
    int bits_ = 0;             // rising edges in the current byte
    int misoBit_ = 0;          // bits shifted out of out_
    std::uint8_t in_ = 0;
    std::uint8_t out_ = 0;
    int got_ = 0;              // bytes of the current instruction
    std::uint8_t frame_[4] = {};
    std::uint8_t outs_[4] = {};
    double startMs_ = 0;       // first rising edge of the instruction
    const Instruction* op_ = nullptr;
    bool skip_ = false;        // not carried out (busy)
    bool polling_ = false;     // a read while busy: gives 0xFF
};
