#include "serial/port_backend.h"

#include <cmath>
#include <ctime>
#include <thread>

void VirtualClock::Advance(double ms)
{
    if (!(ms > 0)) return;
    // Whole nanoseconds, at least one so that a spin always moves on.
    const double ns = std::ceil(ms * 1e6 - 1e-6);
    now_ += ns < 1 ? 1 : static_cast<std::int64_t>(ns);
}

namespace {

class MonotonicClock : public Clock {
public:
    std::int64_t Ticks() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    std::int64_t Frequency() override { return 1000000000; }
    void Spin(double) override {}
    void Sleep(double ms) override
    {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
    }
};

}  // namespace

Clock& RealClock()
{
    static MonotonicClock clock;
    return clock;
}
