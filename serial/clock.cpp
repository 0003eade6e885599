#include "serial/clock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

void VirtualClock::Advance(double ms)
{
    if (!(ms > 0)) return;
    // Whole nanoseconds, at least one so that a spin always moves on.
    const double ns = std::ceil(ms * 1e6 - 1e-6);
    now_ += ns < 1 ? 1 : static_cast<std::int64_t>(ns);
}

void SleepThenSpin(double ms, const std::function<std::int64_t()>& now,
                   const std::function<void(std::int64_t)>& sleepUntil)
{
    if (!(ms > 0)) return;
    const std::int64_t start = now();
    const std::int64_t deadline = start + std::llround(ms * 1e6);
    const std::int64_t wake = deadline - std::llround(kSleepSpinMs * 1e6);
    if (wake > start) sleepUntil(wake);
    while (now() < deadline) {
    }
}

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
};

}  // namespace

Clock& RealClock()
{
    static MonotonicClock clock;
    return clock;
}
