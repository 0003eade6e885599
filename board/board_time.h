// The board's time: whole nanoseconds since the board was created, as the
// clock counts them. Milliseconds appear only at the edges: values from the
// environment, and the texts of the trace and the windows.
#pragma once

#include <cmath>
#include <cstdint>

using BoardNs = std::int64_t;

constexpr BoardNs kNsPerUs = 1000;
constexpr BoardNs kNsPerMs = 1000000;
constexpr BoardNs kNsPerSecond = 1000000000;

// A time given in ms (the environment, tests), to the nearest ns.
inline BoardNs MsToNs(double ms) { return std::llround(ms * 1e6); }
inline double NsToMs(BoardNs ns) { return static_cast<double>(ns) / 1e6; }

// A count of a clock's ticks in ns, exact to the ns below.
inline BoardNs TicksToNs(std::int64_t ticks, std::int64_t frequency)
{
    if (frequency == kNsPerSecond) return ticks;
    return ticks / frequency * kNsPerSecond + ticks % frequency * kNsPerSecond / frequency;
}

// The time of n intervals of 1/hz s, to the nearest ns (n * 1e9 / hz
// would overflow for long runs).
inline BoardNs PeriodsToNs(std::int64_t n, std::int64_t hz)
{
    return n / hz * kNsPerSecond + (n % hz * kNsPerSecond * 2 + hz) / (hz * 2);
}
