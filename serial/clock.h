// Time for the serial line unit: the clock interface, the process's real
// monotonic clock and the virtual clock that tests and the virtual board
// move by waiting on it.
#pragma once

#include <cstdint>
#include <functional>

// A counter with a frequency, a way to let time pass while busy-waiting and
// a way to give up the processor.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t Ticks() = 0;        // monotonic counter
    virtual std::int64_t Frequency() = 0;    // ticks per second
    // Called by busy-waits that still need about ms to pass. The real clock
    // returns at once (the caller spins); a virtual clock moves forward.
    virtual void Spin(double ms) = 0;
    virtual void Sleep(double ms) = 0;       // gives up the processor
    // Gives up the processor for about ms where the end need not be exact
    // (a look at the virtual board for what may have come meanwhile, a read
    // time-out there): no closing spin, and a clock that takes real time
    // sleeps at least kDozeMs, as waking more often costs more than it
    // finds. A virtual clock moves exactly ms, as Sleep.
    virtual void Doze(double ms) { Sleep(ms); }
};

// A clock that moves only when waited on: Delay, Sleep and read time-outs
// take no real time. One tick is one nanosecond.
class VirtualClock : public Clock {
public:
    std::int64_t Ticks() override { return now_; }
    std::int64_t Frequency() override { return 1000000000; }
    void Spin(double ms) override { Advance(ms); }
    void Sleep(double ms) override { Advance(ms); }
    void Advance(double ms);
    double NowMs() const { return static_cast<double>(now_) / 1e6; }

private:
    std::int64_t now_ = 0;
};

// The process's real monotonic clock. Its Sleep ends on time: the kernel
// wakes a sleeper a fraction of a millisecond late, so it sleeps until
// kSleepSpinMs before the deadline and spins the rest. Longer spins get
// preempted on a busy machine (2 ms was late more often than pure sleep).
Clock& RealClock();

constexpr double kSleepSpinMs = 1.0;
constexpr double kDozeMs = 1.0;
// That Sleep on any time source: now() in nanoseconds, sleepUntil(t) gives
// up the processor until about t (it may wake earlier or later).
void SleepThenSpin(double ms, const std::function<std::int64_t()>& now,
                   const std::function<void(std::int64_t)>& sleepUntil);
