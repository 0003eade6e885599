// The command lines' programming runs against the least time they can take:
// the sum of every wait of the sequence (Delay, Sleep, the ISP bit waits,
// read time-outs), taken from a run on the virtual clock in process. The
// real binary then runs on the virtual board with the real clock, runs
// times. Cases: `korvaisp program` of a full 1 KB image with and without
// the read-back, `korvatest install` of VTQT417.hex, and `korvatest upload`
// of a 736-byte program (pages 0 to 23) onto a chip that holds the
// bootloader (cli_bench [RUNS [part of a command line]]). Prints wall
// time, the ratio to the waits (goal: within 1 %),
// CPU time and peak memory per run, and the medians. On a shared machine
// the wall time also holds the time the program waited for a processor;
// the scheduler's figure for it is printed, and the ratio without it.
// Where the rest goes: the number of waits, the work between them, and
// one run in process on the real clock (no start-up; what it takes beyond
// the waits and the work is their overshoot, per wait). The machine's
// floor: the same waits replayed one after another in a bare loop on the
// real clock, right after each run, so that a run's ratio to it is taken
// in one go under the same load; and what a process costs beyond its
// sequence (`korvaisp list`: start, file, end). The binaries run
// on a chip of their run only, as in process. Every port name maps to the
// virtual board.
#include "board/board_port.h"
#include "isp/isp_read.h"
#include "ispprog/cli/korvaisp_cli.h"
#include "serial/serial_line.h"
#include "testbench/cli/korvatest_cli.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Cli = int (*)(int, const char* const*, CliStreams);

struct Case {
    const char* tool;      // "korvaisp" or "korvatest"
    Cli cli;               // the same command line in process
    const char* path;      // the binary
    std::vector<std::string> args;
    // The chip a run starts from: set up on the in-process board, and as
    // the environment of the binary (KORVANO_BOARD_STATE, _RESET).
    std::function<void(VirtualBoard&, Clock&)> prepare;
    std::vector<std::pair<std::string, std::string>> env;
};

std::string Joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

int RunInProcess(Cli cli, const char* tool, const std::vector<std::string>& args)
{
    std::vector<const char*> argv{tool};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = cli(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, false});
    if (code != 0) std::fprintf(stderr, "%s %s failed (%d): %s\n", tool, Joined(args).c_str(), code, err.str().c_str());
    return code;
}

// The sum of the waits: the virtual clock moves only when waited on. The
// run's own real time is the work between the waits (line operations, the
// board), which a real-clock run adds on top of them.
// A virtual clock that counts the waits: each one that needs time spins
// (or sleeps) once on it.
class CountingClock : public VirtualClock {
public:
    void Spin(double ms) override
    {
        ++waits;
        steps.push_back({false, ms});
        VirtualClock::Spin(ms);
    }
    void Sleep(double ms) override
    {
        ++waits;
        steps.push_back({true, ms});
        VirtualClock::Sleep(ms);
    }
    long waits = 0;
    std::vector<std::pair<bool, double>> steps;   // sleep?, ms
};

// The machine's floor: the same waits one after the other in a bare loop
// on the real clock, each counted from the end of the one before, as
// the tools count a wait from the line change that began it. What it
// takes beyond their sum is the machine's own overshoot (interrupts, a
// virtual machine's exits), which no program avoids.
double FloorMs(const std::vector<std::pair<bool, double>>& steps)
{
    Clock& clock = RealClock();
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& [sleep, ms] : steps) {
        if (sleep) {
            clock.Sleep(ms);
            continue;
        }
        const std::int64_t end = clock.Ticks() + std::llround(ms * 1e6 * static_cast<double>(clock.Frequency()) / 1e9);
        while (clock.Ticks() < end) {
        }
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double WaitsMs(const Case& c, double& workMs, long& count, std::vector<std::pair<bool, double>>* steps = nullptr)
{
    CountingClock clock;
    VirtualBoard board(clock);
    ComScope line;
    line.UseClock(clock).UseVirtualOpener(BoardOpener(board));
    if (c.prepare) c.prepare(board, clock);
    const double start = clock.NowMs();
    const auto t0 = std::chrono::steady_clock::now();
    const int code = RunInProcess(c.cli, c.tool, c.args);
    workMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (code != 0) std::exit(1);
    count = clock.waits;
    if (steps) *steps = std::move(clock.steps);
    return clock.NowMs() - start;
}

// The same run in this process on the real clock: what the binary takes
// beyond it is its start and end (loading, the environment, the board's
// set-up, the exit); what this takes beyond the waits and the work is the
// waits' overshoot (a spin ending late, the process preempted).
double InProcessRealMs(const Case& c)
{
    VirtualClock setup;   // a case's chip is prepared on a virtual clock
    VirtualBoard board(RealClock());
    if (c.prepare) {
        ComScope prep;
        prep.UseClock(setup).UseVirtualOpener(BoardOpener(board));
        c.prepare(board, setup);
    }
    ComScope line;
    line.UseClock(RealClock()).UseVirtualOpener(BoardOpener(board));
    const auto t0 = std::chrono::steady_clock::now();
    if (RunInProcess(c.cli, c.tool, c.args) != 0) std::exit(1);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Real {
    double wallMs = 0, userS = 0, sysS = 0, maxRssMb = 0;
    double runQueueMs = 0;  // runnable, waiting for a processor
};

Real RunBinary(const Case& c)
{
    std::fflush(stdout);  // or the child repeats what is buffered
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(c.path)};
        for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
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
        std::fprintf(stderr, "%s %s failed (status %d)\n", c.tool, Joined(c.args).c_str(), status);
        std::exit(1);
    }
    r.userS = use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6;
    r.sysS = use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
    r.maxRssMb = use.ru_maxrss / 1024.0;
    return r;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// size bytes of a pattern; the first word an RJMP to word 0x20 (korvatest's
// upload needs it for its reset jump), which loops on itself: the program
// that runs after an upload leaves the bootloader as it was for the next.
void WriteHex(const std::string& name, int size)
{
    std::vector<std::uint8_t> image(size);
    for (int i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    image[0] = 0x1F;
    image[1] = 0xC0;
    image[0x40] = 0xFF;   // rjmp .
    image[0x41] = 0xCF;
    std::ofstream(name, std::ios::binary) << IntelHexText(image);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
    for (int n = 1; n <= 9; ++n) setenv(("KORVANO_COM" + std::to_string(n)).c_str(), "virtual", 1);
    for (const char* name : {"KORVANO_BOARD_STATE", "KORVANO_BOARD_TRACE", "KORVANO_BOARD_RESET",
                             "KORVANO_BOARD_ADC2", "KORVANO_BOARD_ADC3", "KORVANO_BOARD_PINS", "KORVANO_BOARD_ADAPTER"})
        unsetenv(name);

    char pattern[] = "/tmp/korvano-cli-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    std::filesystem::current_path(dir);
    WriteHex("image.hex", 1024);
    WriteHex("program.hex", 736);
    std::filesystem::copy_file(KORVANO_BOOTLOADER_HEX, "VTQT417.hex");

    // A chip that holds the bootloader, for the uploads: in process, and
    // for the binary a state file written by one untimed installation.
    const std::vector<std::string> install{"install", "--port", "COM1"};
    const auto installed = [&](VirtualBoard& board, Clock&) {
        if (RunInProcess(KorvatestCli, "korvatest", install) != 0) std::exit(1);
        board.SetResetJumper(ResetJumper::Open);
    };
    const std::string state = (dir / "chip.txt").string();
    {
        Case setup{"korvatest", KorvatestCli, KORVATEST_PATH, install, nullptr,
                   {{"KORVANO_BOARD_STATE", state}}};
        RunBinary(setup);
    }
    // A chip of this run only, as in process: no state file is written.
    const std::vector<std::pair<std::string, std::string>> thisRunOnly = {{"KORVANO_BOARD_STATE", ""}};
    const std::vector<Case> cases = {
        {"korvaisp", KorvaispCli, KORVAISP_PATH, {"program", "image.hex", "--no-verify", "--port", "COM1"}, nullptr,
         thisRunOnly},
        {"korvaisp", KorvaispCli, KORVAISP_PATH, {"program", "image.hex", "--port", "COM1"}, nullptr, thisRunOnly},
        {"korvatest", KorvatestCli, KORVATEST_PATH, install, nullptr, thisRunOnly},
        {"korvatest", KorvatestCli, KORVATEST_PATH, {"upload", "program.hex", "--port", "COM1"}, installed,
         {{"KORVANO_BOARD_STATE", state}, {"KORVANO_BOARD_RESET", "open"}}},
    };
    {
        // What a process costs beyond its sequence: start (loading, the
        // environment, the message table), the HEX file read, the exit.
        const Case list{"korvaisp", KorvaispCli, KORVAISP_PATH, {"list", "image.hex"}, nullptr, thisRunOnly};
        std::vector<double> starts;
        for (int i = 0; i < 7; ++i) starts.push_back(RunBinary(list).wallMs);
        std::printf("korvaisp list image.hex (a process's start, file and end, no port): median of 7 %.1f ms\n",
                    Median(starts));
    }
    // A second argument runs the cases whose command line holds it only.
    const std::string only = argc > 2 ? argv[2] : "";
    for (const Case& c : cases) {
        if ((std::string(c.tool) + " " + Joined(c.args)).find(only) == std::string::npos) continue;
        double work = 0;
        long count = 0;
        std::vector<std::pair<bool, double>> steps;
        const double waits = WaitsMs(c, work, count, &steps);
        std::printf("%s %s\n  sum of waits  %10.1f ms (%ld waits); work between them %.1f ms (%.2f %%)\n",
                    c.tool, Joined(c.args).c_str(), waits, count, work, 100.0 * work / waits);
        const double floor = FloorMs(steps);
        std::printf("  the same waits in a bare loop (the machine's floor) %10.1f ms, ratio %.4f\n", floor,
                    floor / waits);
        if (!c.prepare) {
            const double inProcess = InProcessRealMs(c);
            const double beyond = inProcess - waits - work;
            std::printf("  in process on the real clock %10.1f ms, ratio %.4f; beyond the waits and the work: "
                        "%.1f ms (%.2f us a wait); beyond the floor: ratio %.4f\n",
                        inProcess, inProcess / waits, beyond, 1000.0 * beyond / static_cast<double>(count),
                        inProcess / floor);
        }
        std::vector<double> walls, owns, floors;
        for (int i = 0; i < runs; ++i) {
            const Real r = RunBinary(c);
            const double own = r.wallMs - r.runQueueMs;
            const double runFloor = FloorMs(steps);   // the machine as it is now
            walls.push_back(r.wallMs);
            owns.push_back(own);
            floors.push_back(r.wallMs / runFloor);
            std::printf("  run %d: wall %10.1f ms  ratio %.4f (%+.2f %%)  cpu %.2f s (user %.2f, sys %.2f)"
                        "  max RSS %.1f MB\n"
                        "         waiting for a processor %.1f ms; without it %.1f ms, ratio %.4f (%+.2f %%)\n"
                        "         the floor just after it %.1f ms (ratio %.4f): the run beyond the floor %.4f\n",
                        i + 1, r.wallMs, r.wallMs / waits, 100.0 * (r.wallMs / waits - 1), r.userS + r.sysS,
                        r.userS, r.sysS, r.maxRssMb, r.runQueueMs, own, own / waits,
                        100.0 * (own / waits - 1), runFloor, runFloor / waits, r.wallMs / runFloor);
            std::fflush(stdout);
        }
        if (runs > 1) {
            const double wall = Median(walls), own = Median(owns);
            std::printf("  median of %d: wall %.1f ms, ratio %.4f (%+.2f %%); without waiting for a "
                        "processor %.1f ms, ratio %.4f (%+.2f %%)\n",
                        runs, wall, wall / waits, 100.0 * (wall / waits - 1), own, own / waits,
                        100.0 * (own / waits - 1));
            std::printf("  median beyond the floor: ratio %.4f\n", Median(floors));
        }
    }
    std::error_code ec;
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir, ec);
    return 0;
}
