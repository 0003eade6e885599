// How fast the virtual chip executes, and what the board costs a running
// korvatest. Six figures:
//  - blink (its delay loop keeps the CPU busy) and a program that sleeps,
//    each at 9.6 MHz on the board with the virtual clock, caught up every
//    16 ms as the board window does: simulated MHz and the multiple of real
//    time (CPU time of this process);
//  - a program changing PB0 1.6 million times a second with the trace
//    written to a file: real time kept, the file small (the trace thins);
//  - korvatest started offscreen on the virtual board with blink in the
//    chip (state file, RES open) and left idle: its CPU time over wall time;
//  - tests/chip/toggle85 on an ATtiny85 at 16 MHz from its PLL (simavr's
//    attiny85 core): simulated MHz and the multiple of real time;
//  - blink with avr-gdb served, a breakpoint and a watchpoint set: the CPU
//    time as a ratio to blink alone.
#include "board/gdb_server.h"
#include "board/running_chip.h"
#include "board/state_file.h"
#include "board/virtual_board.h"
#include "isp/flash_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double WallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

ChipMemory WithBlink()
{
    ChipMemory m;
    if (!LoadHexFile(KORVA_EXAMPLES_DIR "/blink/blink.hex", nullptr).ok) std::exit(1);
    std::copy(FlashImage, FlashImage + kFlashSize, m.flash.begin());
    return m;
}

ChipMemory Sleeper()
{
    // Timer0 overflow (clock / 1024) wakes it 37 times a second:
    //   rjmp main; reti; reti; reti (TIM0_OVF)
    //   main: TCCR0B = 5; TIMSK0 = TOIE0; MCUCR = SE (idle); sei; 1: sleep; rjmp 1b
    ChipMemory m;
    const std::uint8_t code[] = {0x03, 0xc0, 0x18, 0x95, 0x18, 0x95, 0x18, 0x95, 0x05, 0xe0, 0x03, 0xbf, 0x02,
                                 0xe0, 0x09, 0xbf, 0x00, 0xe2, 0x05, 0xbf, 0x78, 0x94, 0x88, 0x95, 0xfe, 0xcf};
    std::copy(std::begin(code), std::end(code), m.flash.begin());
    return m;
}

ChipMemory Toggler()
{
    // PB0 changed every 6 cycles, 1.6 million times a second at 9.6 MHz:
    //   ldi r16, 1; out DDRB, r16; 1: out PINB, r16; nop; nop; nop; rjmp 1b
    ChipMemory m;
    const std::uint8_t code[] = {0x01, 0xE0, 0x07, 0xBB, 0x06, 0xBB, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0xFB, 0xCF};
    std::copy(std::begin(code), std::end(code), m.flash.begin());
    return m;
}

// The toggler with the trace written to a file: the multiple of real time,
// the file's size and how many portb lines were thinned.
void TracedToggler(double seconds)
{
    const std::string path = "/tmp/korva_bench_trace_" + std::to_string(getpid()) + ".txt";
    VirtualClock clock;
    VirtualBoard board(clock);
    std::string error;
    if (!board.GetTrace().WriteTo(path, error)) {
        std::printf("traced toggler: %s\n", error.c_str());
        return;
    }
    board.GetChip().Memory() = Toggler();
    board.GetChip().Memory().fuseLow = 0x7A;
    board.SetResetJumper(ResetJumper::Open);
    board.SetRts(true);
    const double cpu0 = CpuSeconds();
    for (double ms = 0; ms < seconds * 1000; ms += 16) {
        clock.Advance(16);
        board.CatchUp();
    }
    board.GetTrace().Flush();
    const double cpu = CpuSeconds() - cpu0;
    long bytes = 0;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        std::fseek(f, 0, SEEK_END);
        bytes = std::ftell(f);
        std::fclose(f);
    }
    std::printf("traced toggler         %.0f s simulated (PB0 1.6 million changes a second) in %.2f s CPU: %.1f x "
                "real time (goal >= 1 x); trace file %.1f MB, %zu portb lines thinned\n",
                seconds, cpu, seconds / cpu, bytes / 1e6, board.GetTrace().Thinned());
    std::remove(path.c_str());
}

void Speed(const char* name, ChipMemory memory, double seconds)
{
    memory.fuseLow = 0x7A;   // 9.6 MHz, CKDIV8 unprogrammed
    VirtualClock clock;
    VirtualBoard board(clock);
    board.GetChip().Memory() = memory;
    board.SetResetJumper(ResetJumper::Open);
    board.SetRts(true);
    clock.Advance(100);
    board.CatchUp();
    const double cpu0 = CpuSeconds();
    for (double ms = 0; ms < seconds * 1000; ms += 16) {
        clock.Advance(16);
        board.CatchUp();
    }
    const double cpu = CpuSeconds() - cpu0;
    const RunningChip* chip = board.Runner();
    std::printf("%-22s %.0f s simulated at 9.6 MHz in %.2f s CPU: %.0f simulated MHz, %.1f x real time (goal >= 10 x)%s\n",
                name, seconds, cpu, seconds * 9.6 / cpu, seconds / cpu,
                chip && chip->What() == ChipRun::Stopped ? " STOPPED" : "");
    // The same program in a one-shot catch-up of the whole span.
    board.SetRts(false);
    board.SetRts(true);
    clock.Advance(100);
    board.CatchUp();
    const double once0 = CpuSeconds();
    clock.Advance(seconds * 1000);
    board.CatchUp();
    const double once = CpuSeconds() - once0;
    std::printf("%-22s   in one catch-up: %.2f s CPU, %.1f x real time\n", "", once, seconds / once);
}

// The board's speed control and avr-gdb open: blink at 9.6 MHz caught up
// every 16 ms as above, plain and then with the server listening (polled
// every 10 ms as the window does) and a breakpoint set that is never
// reached, and with a write watchpoint on a byte blink never writes (it is
// looked at after every instruction). CPU time as a ratio to the plain run,
// the three in one run.
void InstrumentCost(double seconds)
{
    const auto run = [&](bool gdb, bool watch) {
        ChipMemory memory = WithBlink();
        memory.fuseLow = 0x7A;
        VirtualClock clock;
        VirtualBoard board(clock);
        board.GetChip().Memory() = memory;
        board.SetResetJumper(ResetJumper::Open);
        board.SetRts(true);
        clock.Advance(100);
        board.CatchUp();
        GdbServer server(board);
        std::string error;
        if (gdb && !server.Start(0, error)) std::printf("gdb server: %s\n", error.c_str());
        if (gdb) board.Runner()->SetBreakpoint(0x3FE, true);
        if (watch) board.Runner()->SetWatch(0x9F, true);
        const double cpu0 = CpuSeconds();
        double polled = 0;
        for (double ms = 0; ms < seconds * 1000; ms += 16) {
            clock.Advance(16);
            board.CatchUp();
            for (; gdb && polled <= ms; polled += 10) server.Poll();
        }
        return CpuSeconds() - cpu0;
    };
    const double plain = run(false, false), served = run(true, false), watched = run(true, true);
    std::printf("blink with avr-gdb served and a breakpoint: %.2f s CPU against %.2f s: %.3f x the time (goal <= 1.10)\n",
                served, plain, served / plain);
    std::printf("  and a write watchpoint set: %.2f s CPU: %.3f x the time\n", watched, watched / plain);
}

void Attiny85(double seconds)
{
    const HexLoadResult r = LoadHexFile(KORVA_CHIP_DIR "/toggle85.hex", nullptr);
    if (!r.ok) {
        std::printf("toggle85.hex: %s\n", r.error.c_str());
        return;
    }
    ChipMemory m(*PartByName("attiny85"));
    std::copy(FlashImage, FlashImage + HighestAddress + 1, m.flash.begin());
    m.fuseLow = 0xE1;   // 16 MHz PLL, CKDIV8 unprogrammed
    VirtualClock clock;
    VirtualBoard board(clock);
    board.RequirePart(*PartByName("attiny85"));
    board.GetChip().Memory() = m;
    board.SetResetJumper(ResetJumper::Open);
    board.SetRts(true);
    clock.Advance(100);
    board.CatchUp();
    const double cpu0 = CpuSeconds();
    for (double ms = 0; ms < seconds * 1000; ms += 16) {
        clock.Advance(16);
        board.CatchUp();
    }
    const double cpu = CpuSeconds() - cpu0;
    std::printf("%-22s %.0f s simulated at 16 MHz in %.2f s CPU: %.0f simulated MHz, %.1f x real time\n",
                "ATtiny85 toggle85", seconds, cpu, seconds * 16 / cpu, seconds / cpu);
}

void Idle(double seconds)
{
#ifdef KORVATEST_PATH
    char pattern[] = "/tmp/korvano-board-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    const std::string state = std::string(pattern) + "/chip.txt";
    ChipMemory m = WithBlink();
    m.fuseLow = 0x79;
    m.fuseHigh = 0xEB;
    std::string error;
    if (!SaveState(state, m, error)) {
        std::printf("state file: %s\n", error.c_str());
        return;
    }
    for (int n = 1; n <= 9; ++n) setenv(("KORVANO_COM" + std::to_string(n)).c_str(), "virtual", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KORVANO_BOARD_STATE", state.c_str(), 1);
    setenv("KORVANO_BOARD_RESET", "open", 1);
    const std::string trace = std::string(pattern) + "/trace.txt";
    setenv("KORVANO_BOARD_TRACE", trace.c_str(), 1);
    unsetenv("KORVANO_BENCH_SHOWN");
    const double t0 = WallSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(pattern) != 0) _exit(126);
        if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
        execl(KORVATEST_PATH, KORVATEST_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    sleep(static_cast<unsigned>(seconds));
    kill(pid, SIGTERM);
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    const double wall = WallSeconds() - t0;
    const double cpu = use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
    std::printf("korvatest idle, blink running: %.2f s CPU in %.1f s wall: %.1f %% of a core (goal < 10 %%), "
                "start-up included; max RSS %.1f MB\n",
                cpu, wall, 100 * cpu / wall, use.ru_maxrss / 1024.0);
    // Proof that blink ran: PB0's changes on the trace.
    int changes = 0;
    if (std::FILE* f = std::fopen(trace.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strstr(line, " portb ")) ++changes;
        std::fclose(f);
    }
    std::printf("  (portb lines on the trace: %d, blink changes PB0 twice a second)\n", changes);
    std::remove(trace.c_str());
    std::remove(state.c_str());
    std::remove((std::string(pattern) + "/Korvano.ini").c_str());
    rmdir(pattern);
#else
    (void)seconds;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    Speed("blink (busy)", WithBlink(), seconds);
    Speed("sleeping program", Sleeper(), seconds);
    TracedToggler(seconds);
    Idle(seconds);
    Attiny85(seconds);
    InstrumentCost(seconds);
    return 0;
}
