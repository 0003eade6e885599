// The real clock on POSIX systems: CLOCK_MONOTONIC, and an absolute sleep.
#include "serial/clock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace {

std::int64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntilNs(std::int64_t t)
{
    const timespec at{static_cast<time_t>(t / 1000000000), static_cast<long>(t % 1000000000)};
    // Absolute, so that a signal that interrupts it costs no extra time.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

class MonotonicClock : public Clock {
public:
    std::int64_t Ticks() override { return MonotonicNs(); }
    std::int64_t Frequency() override { return 1000000000; }
    void Spin(double) override {}
    void Sleep(double ms) override { SleepThenSpin(ms, MonotonicNs, SleepUntilNs); }
    void Doze(double ms) override { SleepUntilNs(MonotonicNs() + std::llround(std::max(ms, kDozeMs) * 1e6)); }
};

}  // namespace

Clock& RealClock()
{
    // Never destroyed: a board that a static object ends at exit (the
    // preload library's) still reads the clock in its destructor.
    static MonotonicClock& clock = *new MonotonicClock;
    return clock;
}
