// How far Delay(0.11) overshoots on this machine, what a Delay(10) costs in
// CPU time (it spins, so about its length), and how late Sleep(10) and
// Sleep(500) return, with the CPU time a Sleep spends.
// Usage: delay_bench [delay-calls] [sleep10-calls] [sleep500-calls]
#include "serial/serial_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Sorted values; q-quantile by the nearest rank below.
double At(const std::vector<double>& sorted, double q)
{
    return sorted[static_cast<size_t>(q * (sorted.size() - 1))];
}

void SleepLateness(int ms, int calls)
{
    if (calls <= 0) return;
    std::vector<double> late;
    late.reserve(calls);
    const double cpu0 = CpuMs();
    for (int i = 0; i < calls; ++i) {
        const double t0 = TimeRead();
        Sleep(ms);
        late.push_back((TimeRead() - t0 - ms) * 1000);  // µs
    }
    const double cpu = (CpuMs() - cpu0) / calls;
    std::sort(late.begin(), late.end());
    std::printf("Sleep(%d) lateness over %d calls: median %.1f us, p99 %.1f us, max %.1f us, min %.1f us;"
                " CPU %.3f ms per call\n",
                ms, calls, At(late, 0.5), At(late, 0.99), late.back(), late.front(), cpu);
}

}  // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int sleeps10 = argc > 2 ? std::atoi(argv[2]) : 500;
    const int sleeps500 = argc > 3 ? std::atoi(argv[3]) : 100;
    TimeInit();
    std::vector<double> over;
    over.reserve(calls);
    for (int i = 0; i < calls; ++i) {
        const double t0 = TimeRead();
        Delay(0.11);
        over.push_back((TimeRead() - t0 - 0.11) * 1000);  // µs
    }
    std::sort(over.begin(), over.end());
    if (!over.empty())
        std::printf("Delay(0.11) overshoot over %d calls: median %.3f us, p99 %.3f us, p99.9 %.3f us, "
                    "max %.3f us, min %.3f us\n",
                    calls, At(over, 0.5), At(over, 0.99), At(over, 0.999), over.back(), over.front());

    const double wall0 = TimeRead(), cpu0 = CpuMs();
    for (int i = 0; i < 20; ++i) Delay(10);
    std::printf("Delay(10): %.3f ms wall, %.3f ms CPU per call\n", (TimeRead() - wall0) / 20,
                (CpuMs() - cpu0) / 20);

    SleepLateness(10, sleeps10);
    SleepLateness(500, sleeps500);
    return 0;
}
