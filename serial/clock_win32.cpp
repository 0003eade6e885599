// The real clock on Windows: the performance counter, and a Sleep that
// ends at its deadline (a high-resolution waitable timer, or Sleep with a
// 1 ms timer period where there is none, then the spin).
#include "serial/clock.h"

#include <algorithm>
#include <cmath>

#include <windows.h>
#include <mmsystem.h>

namespace {

std::int64_t CounterFrequency()
{
    static const std::int64_t f = [] {
        LARGE_INTEGER q{};
        QueryPerformanceFrequency(&q);
        return static_cast<std::int64_t>(q.QuadPart);
    }();
    return f;
}

std::int64_t Counter()
{
    LARGE_INTEGER q{};
    QueryPerformanceCounter(&q);
    return static_cast<std::int64_t>(q.QuadPart);
}

std::int64_t CounterNs()
{
    const std::int64_t f = CounterFrequency();
    const std::int64_t c = Counter();
    return (c / f) * 1000000000 + (c % f) * 1000000000 / f;
}

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

class CounterClock : public Clock {
public:
    CounterClock()
    {
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (!timer_) timeBeginPeriod(1);  // older systems: Sleep to the millisecond
    }
    ~CounterClock() override
    {
        if (timer_)
            CloseHandle(timer_);
        else
            timeEndPeriod(1);
    }
    std::int64_t Ticks() override { return Counter(); }
    std::int64_t Frequency() override { return CounterFrequency(); }
    void Spin(double) override {}
    void Sleep(double ms) override
    {
        SleepThenSpin(ms, CounterNs, [this](std::int64_t until) { SleepUntil(until); });
    }
    void Doze(double ms) override { SleepUntil(CounterNs() + std::llround(std::max(ms, kDozeMs) * 1e6)); }

private:
    void SleepUntil(std::int64_t untilNs)
    {
        const std::int64_t left = untilNs - CounterNs();
        if (left <= 0) return;
        if (timer_) {
            LARGE_INTEGER due{};
            due.QuadPart = -(left / 100);  // relative, in 100 ns units
            if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
                WaitForSingleObject(timer_, INFINITE);
                return;
            }
        }
        ::Sleep(static_cast<DWORD>(left / 1000000));
    }

    HANDLE timer_ = nullptr;
};

}  // namespace

Clock& RealClock()
{
    // Never destroyed: a board that a static object ends at exit (the
    // preload library's) still reads the clock in its destructor.
    static CounterClock& clock = *new CounterClock;
    return clock;
}
