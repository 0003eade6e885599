// How far Delay(0.11) overshoots on this machine, and what a Delay(10)
// costs in CPU time (it spins, so about its length).
#include "serial/serial_line.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;
    TimeInit();
    std::vector<double> over;
    over.reserve(calls);
    for (int i = 0; i < calls; ++i) {
        const double t0 = TimeRead();
        Delay(0.11);
        over.push_back((TimeRead() - t0 - 0.11) * 1000);  // µs
    }
    std::sort(over.begin(), over.end());
    auto at = [&](double q) { return over[static_cast<size_t>(q * (over.size() - 1))]; };
    std::printf("Delay(0.11) overshoot over %d calls: median %.3f us, p99 %.3f us, p99.9 %.3f us, max %.3f us, min %.3f us\n",
                calls, at(0.5), at(0.99), at(0.999), over.back(), over.front());

    const double wall0 = TimeRead(), cpu0 = CpuMs();
    for (int i = 0; i < 20; ++i) Delay(10);
    std::printf("Delay(10): %.3f ms wall, %.3f ms CPU per call\n", (TimeRead() - wall0) / 20,
                (CpuMs() - cpu0) / 20);
    return 0;
}
