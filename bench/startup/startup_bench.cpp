// Time from the start of each program to its first shown window, and its
// peak memory (max RSS), offscreen. KORVANO_BENCH_SHOWN makes the program
// print the monotonic clock at the window's first paint and quit; the
// start is taken here just before fork. Every port name maps to the
// virtual board; the working directory is a fresh one (COM1).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Start {
    double shownMs = -1;
    double maxRssMb = 0;
};

Start RunOnce(const char* path, const char* dir)
{
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const long long t0 = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
        close(fds[0]);
        close(fds[1]);
        if (chdir(dir) != 0) _exit(126);
        alarm(30);  // never hang the benchmark
        execl(path, path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    close(fds[0]);
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    Start s;
    long long shown = 0;
    if (std::sscanf(text.c_str(), "shown %lld", &shown) == 1) s.shownMs = (shown - t0) / 1e6;
    s.maxRssMb = use.ru_maxrss / 1024.0;
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    for (int n = 1; n <= 9; ++n) setenv(("KORVANO_COM" + std::to_string(n)).c_str(), "virtual", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KORVANO_BENCH_SHOWN", "1", 1);
    unsetenv("KORVANO_BOARD_STATE");
    unsetenv("KORVANO_BOARD_TRACE");
    char pattern[] = "/tmp/korvano-startup-XXXXXX";
    if (!mkdtemp(pattern)) return 1;

    int failures = 0;
    for (const char* path : {KORVAISP_PATH, KORVATEST_PATH}) {
        std::vector<double> ms;
        double rss = 0;
        for (int i = 0; i < runs; ++i) {
            const Start s = RunOnce(path, pattern);
            if (s.shownMs < 0) {
                ++failures;
                continue;
            }
            ms.push_back(s.shownMs);
            rss = std::max(rss, s.maxRssMb);
        }
        std::sort(ms.begin(), ms.end());
        const char* name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
        if (ms.empty()) {
            std::printf("%s: no window shown\n", name);
            continue;
        }
        std::printf("%-10s start to first shown window: median %.1f ms, min %.1f, max %.1f (%zu runs; goal < 300 ms)"
                    "   max RSS %.1f MB (goal < 80 MB)\n",
                    name, ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), rss);
    }
    std::remove((std::string(pattern) + "/Korvano.ini").c_str());
    rmdir(pattern);
    return failures == 0 ? 0 : 1;
}
