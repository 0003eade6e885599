// `korvaisp program` of a full 1 KB image, with and without the read-back:
// the least time it can take is the sum of every wait of the sequence
// (Delay, Sleep, the ISP bit waits), taken from a run on the virtual clock
// in process; the real binary then runs on the virtual board with the
// real clock. Prints wall time, the ratio to the waits (goal: within 1 %),
// CPU time and peak memory. On a shared machine the wall time also holds
// the time the program waited for a processor; the scheduler's figure for
// it is printed, and the ratio without it. Every port name maps to the
// virtual board.
#include "board/board_port.h"
#include "isp/isp_read.h"
#include "ispprog/cli/korvaisp_cli.h"
#include "serial/serial_line.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The sum of the waits: the virtual clock moves only when waited on. The
// run's own real time is the work between the waits (line operations, the
// board), which a real-clock run adds on top of them.
double WaitsMs(const std::vector<std::string>& args, double& workMs)
{
    const auto t0 = std::chrono::steady_clock::now();
    VirtualClock clock;
    SetClock(&clock);
    VirtualBoard board(clock);
    SetVirtualPortOpener(BoardOpener(board));
    std::vector<const char*> argv{"korvaisp"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = KorvaispCli(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, false});
    SetVirtualPortOpener(nullptr);
    SetClock(nullptr);
    workMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (code != 0) {
        std::fprintf(stderr, "virtual run failed (%d): %s\n", code, err.str().c_str());
        std::exit(1);
    }
    return clock.NowMs();
}

struct Real {
    double wallMs = 0, userS = 0, sysS = 0, maxRssMb = 0;
    double runQueueMs = 0;  // runnable, waiting for a processor
};

Real RunBinary(const std::vector<std::string>& args)
{
    std::fflush(stdout);  // or the child repeats what is buffered
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(KORVAISP_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Before reaping: the time the child spent runnable but waiting for a
    // processor (the machine is shared), from the scheduler's statistics.
    siginfo_t info{};
    waitid(P_PID, pid, &info, WEXITED | WNOWAIT);
    Real r;
    const auto t1 = std::chrono::steady_clock::now();
    if (std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r")) {
        unsigned long long onCpu = 0, waiting = 0;
        if (std::fscanf(f, "%llu %llu", &onCpu, &waiting) == 2) r.runQueueMs = waiting / 1e6;
        std::fclose(f);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    r.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "korvaisp failed (status %d)\n", status);
        std::exit(1);
    }
    r.userS = use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6;
    r.sysS = use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
    r.maxRssMb = use.ru_maxrss / 1024.0;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
    for (int n = 1; n <= 9; ++n) setenv(("KORVANO_COM" + std::to_string(n)).c_str(), "virtual", 1);
    unsetenv("KORVANO_BOARD_STATE");
    unsetenv("KORVANO_BOARD_TRACE");
    unsetenv("KORVANO_BOARD_RESET");

    char pattern[] = "/tmp/korvano-cli-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    std::filesystem::current_path(dir);
    std::vector<std::uint8_t> image(1024);
    for (int i = 0; i < 1024; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::ofstream("image.hex", std::ios::binary) << IntelHexText(image);

    const std::vector<std::vector<std::string>> cases = {
        {"program", "image.hex", "--no-verify", "--port", "COM1"},
        {"program", "image.hex", "--port", "COM1"},
    };
    for (const auto& args : cases) {
        double work = 0;
        const double waits = WaitsMs(args, work);
        std::string name;
        for (const std::string& a : args) name += (name.empty() ? "" : " ") + a;
        std::printf("korvaisp %s\n  sum of waits  %10.1f ms; work between them %.1f ms (%.2f %%)\n",
                    name.c_str(), waits, work, 100.0 * work / waits);
        for (int i = 0; i < runs; ++i) {
            const Real r = RunBinary(args);
            const double own = r.wallMs - r.runQueueMs;
            std::printf("  run %d: wall %10.1f ms  ratio %.4f (%+.2f %%)  cpu %.2f s (user %.2f, sys %.2f)"
                        "  max RSS %.1f MB\n"
                        "         waiting for a processor %.1f ms; without it %.1f ms, ratio %.4f (%+.2f %%)\n",
                        i + 1, r.wallMs, r.wallMs / waits, 100.0 * (r.wallMs / waits - 1), r.userS + r.sysS,
                        r.userS, r.sysS, r.maxRssMb, r.runQueueMs, own, own / waits,
                        100.0 * (own / waits - 1));
            std::fflush(stdout);
        }
    }
    std::error_code ec;
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir, ec);
    return 0;
}
