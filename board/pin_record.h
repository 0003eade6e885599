// What the logic analyzer shows: PB0..PB4 and the supply as level changes
// over board time, recorded by the board as they happen (the running
// chip's port changes, the supply switching). Each change is one 64-bit
// word (the time in ns in the upper 56 bits, the levels in the lower 8),
// kept in a ring: the changes of the last kKeepNs, at most kMaxChanges of
// them (16 MB); when the ring is full the oldest go. A program that
// changes its pins up to about 35000 times a second (timer0's PWM at 18.75
// kHz) keeps its whole minute, one toggling at 1 MHz its last second.
// Unlike the trace's portb lines nothing is thinned here, and PB0 under
// timer0's PWM is recorded edge by edge.
#pragma once

#include "board/board_time.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Bits of a levels byte: PB0..PB4 in bits 0..4, the supply in bit 5.
constexpr int kRecordedPins = 5;
constexpr int kSupplyBit = 5;
constexpr int kRecordedChannels = 6;
constexpr std::uint8_t kPinBits = 0x1F;
constexpr std::uint8_t kSupplyMask = 1 << kSupplyBit;

struct PinChange {
    BoardNs at;
    std::uint8_t levels;
};

class PinRecord {
public:
    static constexpr BoardNs kKeepNs = 60 * kNsPerSecond;
    static constexpr std::size_t kMaxChanges = std::size_t{1} << 21;

    // The pins' levels (PB0..PB4) or the supply from a time on; times come
    // in order (an earlier time counts as the last one's). Nothing is kept
    // when the levels stay as they were.
    void Pins(BoardNs at, std::uint8_t pins)
    {
        const std::uint8_t levels = static_cast<std::uint8_t>((last_ & kSupplyMask) | (pins & kPinBits));
        if (levels != last_) Put(at, levels);
    }
    void Supply(BoardNs at, bool on)
    {
        const std::uint8_t levels = static_cast<std::uint8_t>(on ? last_ | kSupplyMask : last_ & ~kSupplyMask);
        if (levels != last_) Put(at, levels);
    }
    std::uint8_t Last() const { return last_; }
    std::uint8_t LastPins() const { return last_ & kPinBits; }

    // The changes kept, oldest first; before the oldest the levels were
    // LevelsBefore() (0 when nothing was dropped: the board starts unpowered).
    std::size_t Size() const { return size_; }
    PinChange At(std::size_t i) const { return Unpack(ring_[(head_ + i) & (ring_.size() - 1)]); }
    std::uint8_t LevelsBefore() const { return before_; }
    // The time from which the record is complete: 0, or the time of the
    // oldest change dropped.
    BoardNs From() const { return from_; }
    // The changes dropped since the start, and the newest time recorded.
    std::uint64_t Dropped() const { return dropped_; }
    BoardNs Newest() const { return newest_; }
    // Bytes the ring holds now (at most kMaxChanges words).
    std::size_t Bytes() const { return ring_.size() * sizeof(std::uint64_t); }

    // The levels at a time (the last change at or before it).
    std::uint8_t LevelsAt(BoardNs at) const;
    // Index of the first change after at (Size() when none).
    std::size_t FirstAfter(BoardNs at) const;
    // The changes in [from, to], after a first entry at from with the
    // levels then.
    std::vector<PinChange> Span(BoardNs from, BoardNs to) const;

    // Every change as it is recorded (KORVANO_BOARD_VCD): called with the
    // time and the new levels.
    std::function<void(BoardNs, std::uint8_t)> onChange;

    void Clear();

private:
    static PinChange Unpack(std::uint64_t w)
    {
        return {static_cast<BoardNs>(w >> 8), static_cast<std::uint8_t>(w & 0xFF)};
    }
    void Put(BoardNs at, std::uint8_t levels);
    void DropOldest();
    void Grow();

    std::vector<std::uint64_t> ring_;   // a power of two in size
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    std::uint8_t last_ = 0;
    std::uint8_t before_ = 0;
    BoardNs from_ = 0;
    BoardNs newest_ = 0;
    std::uint64_t dropped_ = 0;
};
