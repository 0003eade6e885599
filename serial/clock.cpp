#include "serial/clock.h"

#include <cmath>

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

