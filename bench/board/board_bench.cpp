// How fast the virtual chip executes, and what the board costs a running
// korvatest. Run by hand: board_bench [seconds [part of a figure's name]].
// The figures:
//  - blink (its delay loop keeps the CPU busy) and a program that sleeps,
//    each on the ATtiny13 at 9.6 MHz, and tests/chip/toggle85 and pwm185
//    (timer1's PWM at 250 kHz from the PLL on PB4) on an ATtiny85 at 16 MHz
//    from its PLL, each on the board with the virtual
//    clock, caught up every 16 ms as the board window does: simulated MHz,
//    the multiple of real time (CPU time of this process), and beside it
//    the same HEX on simavr's bare core for the part (made by name, flash
//    loaded, avr_run in a loop, no board; sleeping skips ahead there too;
//    the board calls simavr's run callback itself, which is avr_run's body):
//    the board's speed as a multiple of the bare core's. Both run in turns,
//    several times each; the best of each counts (the machine is shared);
//  - a counter without a delay loop on both (the board counts a delay
//    loop's turns at once, so blink and toggle85 run far faster than the
//    bare core: the counter shows the engine's own speed against it);
//  - a program changing PB0 1.6 million times a second on the ATtiny13
//    at 9.6 MHz, and 2 million on the ATtiny85 at 16 MHz, with the trace
//    written to a file: real time kept, the file small (the trace thins);
//  - korvatest on the virtual board with blink or the sleeping program in
//    the chip (state file, RES open), left idle: the window offscreen and
//    `korvatest terminal` without input; its CPU time over wall time;
//  - the kit's PWM example with the board window open offscreen, its
//    "Register" tab shown and refreshed (and painted) every 200 ms of
//    board time as its timer does, against the same with the "Board" tab
//    and against no window: the simulation's speed as a ratio;
//  - blink with avr-gdb served, a breakpoint and a watchpoint set: the CPU
//    time as a ratio to blink alone.
#include "board/gdb_server.h"
#include "board/running_chip.h"
#include "board/state_file.h"
#include "board/virtual_board.h"
#include "board/window/board_window.h"
#include "isp/flash_image.h"

extern "C" {
#include <sim_avr.h>
}
#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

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

// PB0 changed every `cycles` cycles: ldi r16, 1; out DDRB, r16;
// 1: out PINB, r16; nop (cycles - 3 of them); rjmp 1b.
ChipMemory Toggler(const Part& part, int cycles)
{
    ChipMemory m(part);
    std::vector<std::uint16_t> words = {0xE001, 0xBB07, 0xBB06};
    for (int i = 0; i < cycles - 3; ++i) words.push_back(0x0000);
    words.push_back(static_cast<std::uint16_t>(0xC000 | ((2 - static_cast<int>(words.size()) - 1) & 0x0FFF)));
    for (std::size_t i = 0; i < words.size(); ++i) {
        m.flash[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
        m.flash[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    return m;
}

// A toggler with the trace written to a file: the multiple of real time,
// the file's size and how many portb lines were thinned.
void TracedToggler(const char* name, ChipMemory memory, double mhz, int cycles, double seconds)
{
    const std::string path = "/tmp/korva_bench_trace_" + std::to_string(getpid()) + ".txt";
    VirtualClock clock;
    VirtualBoard board(clock);
    std::string error;
    if (!board.GetTrace().WriteTo(path, error)) {
        std::printf("traced toggler: %s\n", error.c_str());
        return;
    }
    board.RequirePart(memory.GetPart());
    board.GetChip().Memory() = memory;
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
    std::printf("%-46s %.0f s simulated (PB0 %.1f million changes a second) in %.2f s CPU: %.1f x "
                "real time (goal >= 1 x); trace file %.1f MB, %zu portb lines thinned\n",
                name, seconds, mhz / cycles, cpu, seconds / cpu, bytes / 1e6, board.GetTrace().Thinned());
    std::remove(path.c_str());
}

// A program for the speed figures: its memory with the fuses that give
// its clock, and simavr's core for the part.
struct Program {
    const char* name;
    ChipMemory memory;
    double hz;
};

Program Blink()
{
    Program p{"blink (busy)", WithBlink(), 9.6e6};
    p.memory.fuseLow = 0x7A;   // 9.6 MHz, CKDIV8 unprogrammed
    return p;
}

Program Sleeping()
{
    Program p{"sleeping program", Sleeper(), 9.6e6};
    p.memory.fuseLow = 0x7A;
    return p;
}

// A counter with no delay loop (the engine's own speed, instruction by
// instruction): 1: adiw r24, 1; adc r26, r1; rjmp 1b.
Program Counter(const Part& part, double hz, std::uint8_t fuseLow)
{
    Program p{"counter (no delay loop)", ChipMemory(part), hz};
    const std::uint8_t code[] = {0x01, 0x96, 0xA1, 0x1D, 0xFD, 0xCF};
    std::copy(std::begin(code), std::end(code), p.memory.flash.begin());
    p.memory.fuseLow = fuseLow;
    return p;
}

// A program of tests/chip for the ATtiny85 at 16 MHz from its PLL.
Program Attiny85(const char* name)
{
    Program p{name, ChipMemory(*PartByName("attiny85")), 16e6};
    const std::string file = std::string(KORVA_CHIP_DIR "/") + name + ".hex";
    const HexLoadResult r = LoadHexFile(file.c_str(), nullptr);
    if (!r.ok) {
        std::printf("%s.hex: %s\n", name, r.error.c_str());
        std::exit(1);
    }
    std::copy(FlashImage, FlashImage + HighestAddress + 1, p.memory.flash.begin());
    p.memory.fuseLow = 0xE1;   // 16 MHz PLL, CKDIV8 unprogrammed
    return p;
}

// The board: powered with RES open, past the start-up, then caught up
// every 16 ms for the span (or in one catch-up). CPU seconds of the span.
double OnBoard(const Program& p, double seconds, bool oneCatchUp, bool* stopped)
{
    VirtualClock clock;
    VirtualBoard board(clock);
    board.RequirePart(p.memory.GetPart());
    board.GetChip().Memory() = p.memory;
    board.SetResetJumper(ResetJumper::Open);
    board.SetRts(true);
    clock.Advance(100);
    board.CatchUp();
    const double cpu0 = CpuSeconds();
    if (oneCatchUp) {
        clock.Advance(seconds * 1000);
        board.CatchUp();
    } else {
        for (double ms = 0; ms < seconds * 1000; ms += 16) {
            clock.Advance(16);
            board.CatchUp();
        }
    }
    const double cpu = CpuSeconds() - cpu0;
    const RunningChip* chip = board.Runner();
    if (stopped) *stopped = !chip || chip->What() == ChipRun::Stopped || chip->What() == ChipRun::Off;
    return cpu;
}

// The board's speed control and avr-gdb open: the counter at 9.6 MHz caught up
// every 16 ms as above, plain and then with the server listening (polled
// every 10 ms as the window does) and a breakpoint set that is never
// reached, and with a write watchpoint on a byte it never writes (it is
// looked at after every instruction). CPU time as a ratio to the plain run,
// the three in one run.
void InstrumentCost(double seconds)
{
    const auto run = [&](bool gdb, bool watch) {
        // The counter: blink's delay loop is counted at once, so that its
        // instructions would cost next to nothing either way.
        const ChipMemory memory = Counter(Attiny13(), 9.6e6, 0x7A).memory;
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
    std::printf("counter with avr-gdb served and a breakpoint: %.2f s CPU against %.2f s: %.3f x the time (goal <= 1.10)\n",
                served, plain, served / plain);
    std::printf("  and a write watchpoint set: %.2f s CPU: %.3f x the time\n", watched, watched / plain);
}

void NoWallSleep(avr_t*, avr_cycle_count_t) {}

// simavr's bare core for the part with the same flash, run for the span.
// CPU seconds, or a negative value when the core cannot be made or stops.
double Bare(const Program& p, double seconds)
{
    const Part& part = p.memory.GetPart();
    avr_t* avr = avr_make_mcu_by_name(std::string(part.simavrCore).c_str());
    if (!avr) return -1;
    avr_init(avr);
    avr->frequency = static_cast<uint32_t>(p.hz);
    avr->log = 0;
    avr->sleep = NoWallSleep;   // as on the board: sleeping skips cycles, never wall time
    std::memcpy(avr->flash, p.memory.flash.data(), static_cast<std::size_t>(part.flashBytes));
    const auto goal = static_cast<avr_cycle_count_t>(seconds * p.hz);
    const double cpu0 = CpuSeconds();
    int state = cpu_Running;
    while (avr->cycle < goal && state != cpu_Done && state != cpu_Crashed) state = avr_run(avr);
    const double cpu = CpuSeconds() - cpu0;
    avr_terminate(avr);
    std::free(avr);   // avr_terminate frees what the core holds, not the core
    return state == cpu_Done || state == cpu_Crashed ? -1 : cpu;
}

// The board against simavr's bare core: in turns, the best of each.
void Speed(const Program& p, double seconds, int turns)
{
    double board = 1e9, bare = 1e9;
    bool stopped = false;
    for (int i = 0; i < turns; ++i) {
        board = std::min(board, OnBoard(p, seconds, false, &stopped));
        const double b = Bare(p, seconds);
        bare = b < 0 ? -1 : std::min(bare, b);
        if (bare < 0) break;
    }
    const double mhz = p.hz / 1e6;
    const std::string part(p.memory.GetPart().name);
    char head[80];
    std::snprintf(head, sizeof head, "%s, %s at %g MHz", p.name, part.c_str(), mhz);
    if (bare < 0) {
        std::printf("%-46s simavr's bare core stopped or is missing\n", head);
        return;
    }
    std::printf("%-46s %.0f s simulated, best of %d: %.3f s CPU, %.0f simulated MHz, %.1f x real time%s; "
                "bare simavr %.3f s, %.0f MHz: %.2f x bare simavr\n",
                head, seconds, turns, board, seconds * mhz / board, seconds / board, stopped ? " STOPPED" : "", bare,
                seconds * mhz / bare, bare / board);
}

// The same program in a one-shot catch-up of the whole span, against the
// bare core in turns as above.
void OneCatchUp(const Program& p, double seconds, int turns)
{
    double board = 1e9, bare = 1e9;
    for (int i = 0; i < turns; ++i) {
        board = std::min(board, OnBoard(p, seconds, true, nullptr));
        bare = std::min(bare, Bare(p, seconds));
    }
    std::printf("%-46s %.0f s in one catch-up, best of %d: %.3f s CPU, %.1f x real time; bare simavr %.3f s: "
                "%.2f x bare simavr\n",
                p.name, seconds, turns, board, seconds / board, bare, bare / board);
}

// korvatest on the virtual board with the program in the chip at 4.8 MHz
// (the kit's fuses, a state file, RES open), left alone: the window
// offscreen (ended after the span) or `korvatest terminal` with no input
// for the span. Its CPU time over wall time.
void Idle(const char* program, ChipMemory m, bool terminal, double seconds)
{
#ifdef KORVATEST_PATH
    char pattern[] = "/tmp/korvano-board-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    const std::string state = std::string(pattern) + "/chip.txt";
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
    const std::string span = std::to_string(static_cast<int>(seconds));
    std::fflush(stdout);   // else the child writes this process's lines again
    const double t0 = WallSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(pattern) != 0) _exit(126);
        if (!std::freopen("/dev/null", "w", stderr)) _exit(126);
        if (terminal) {
            if (!std::freopen("/dev/null", "r", stdin) || !std::freopen("/dev/null", "w", stdout)) _exit(126);
            execl(KORVATEST_PATH, KORVATEST_PATH, "terminal", "--seconds", span.c_str(), static_cast<char*>(nullptr));
        } else {
            execl(KORVATEST_PATH, KORVATEST_PATH, static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    if (!terminal) {
        sleep(static_cast<unsigned>(seconds));
        kill(pid, SIGTERM);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    const double wall = WallSeconds() - t0;
    const double cpu = use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec / 1e6;
    const double goal = std::strcmp(program, "blink") == 0 ? 5 : 2;
    std::printf("korvatest %s idle, %s running: %.2f s CPU in %.1f s wall: %.1f %% of a core (goal < %.0f %%), "
                "start-up included; max RSS %.1f MB\n",
                terminal ? "terminal" : "window", program, cpu, wall, 100 * cpu / wall, goal, use.ru_maxrss / 1024.0);
    // Proof that the program ran: the port B lines of the trace (the
    // terminal ends by itself and writes all of it; the window is stopped).
    if (terminal) {
        int changes = 0;
        if (std::FILE* f = std::fopen(trace.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::strstr(line, " portb ")) ++changes;
            std::fclose(f);
        }
        std::printf("  (portb lines on the trace: %d%s)\n", changes,
                    std::strcmp(program, "blink") == 0 ? ", blink changes PB0 twice a second" : "");
    }
    std::remove(trace.c_str());
    std::remove(state.c_str());
    std::remove((std::string(pattern) + "/Korvano.ini").c_str());
    std::remove((std::string(pattern) + "/chip.txt.lock").c_str());
    rmdir(pattern);
#else
    (void)program;
    (void)m;
    (void)terminal;
    (void)seconds;
#endif
}

// CPU seconds for seconds of the PWM example at 4.8 MHz, caught up every
// 16 ms; with a window (tab 0: "Board", 1: "Register") refreshed and
// painted every 200 ms of board time, as its timer does while it is shown.
double PwmSeconds(double seconds, int tab)
{
    if (!LoadHexFile(KORVA_EXAMPLES_DIR "/pwm/pwm.hex", nullptr).ok) std::exit(1);
    ChipMemory m;
    std::copy(FlashImage, FlashImage + kFlashSize, m.flash.begin());
    m.fuseLow = 0x79;
    VirtualClock clock;
    VirtualBoard board(clock);
    board.GetChip().Memory() = m;
    board.SetResetJumper(ResetJumper::Open);
    board.SetRts(true);
    clock.Advance(100);
    board.CatchUp();
    std::unique_ptr<BoardWindow> window;
    if (tab >= 0) {
        window = std::make_unique<BoardWindow>(board);
        window->Tabs->setCurrentIndex(tab);
        window->resize(512, 740);
        window->show();
        QApplication::processEvents();
    }
    const double cpu0 = CpuSeconds();
    int sinceRefresh = 0;
    for (double ms = 0; ms < seconds * 1000; ms += 16) {
        clock.Advance(16);
        board.CatchUp();
        sinceRefresh += 16;
        if (window && sinceRefresh >= BoardWindow::kRefreshMs) {
            sinceRefresh -= BoardWindow::kRefreshMs;
            window->Refresh();
            window->repaint();
            QApplication::processEvents();
        }
    }
    return CpuSeconds() - cpu0;
}

void RegisterTabCost(int argc, char** argv, double seconds)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const double none = PwmSeconds(seconds, -1);
    const double board = PwmSeconds(seconds, 0);
    const double registers = PwmSeconds(seconds, 1);
    std::printf("register view (pwm)    %.0f s simulated at 4.8 MHz: %.2f s CPU without the window, %.2f s with its "
                "\"Board\" tab, %.2f s with \"Register\": speed with Register %.3f of the Board tab's (goal >= 0.9), "
                "%.3f of no window's; %.1f ms a refresh\n",
                seconds, none, board, registers, board / registers, none / registers,
                (registers - none) * 1000 / (seconds * 1000 / BoardWindow::kRefreshMs));
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // A second argument runs the figures whose name holds it only.
    const std::string only = argc > 2 ? argv[2] : "";
    const auto wanted = [&](const char* name) { return std::string(name).find(only) != std::string::npos; };
    std::printf("uptime: ");
    std::fflush(stdout);
    if (std::system("uptime") != 0) std::printf("\n");
    // Five turns of a fifth of the span each; the sleeping program a
    // thousand times as long (it costs little either way).
    const double turn = seconds / 5;
    for (const Program& p : {Blink(), Attiny85("toggle85"), Attiny85("pwm185"), Counter(Attiny13(), 9.6e6, 0x7A),
                             Counter(*PartByName("attiny85"), 16e6, 0xE1)})
        if (wanted(p.name)) Speed(p, turn, 5);
    if (wanted("sleeping program")) Speed(Sleeping(), turn * 1000, 5);
    if (wanted("blink (busy) in one catch-up")) OneCatchUp(Blink(), seconds, 5);
    if (wanted("sleeping program in one catch-up")) OneCatchUp(Sleeping(), turn * 1000, 5);
    if (wanted("traced toggler, ATtiny13")) {
        ChipMemory m = Toggler(Attiny13(), 6);
        m.fuseLow = 0x7A;   // 9.6 MHz
        TracedToggler("traced toggler, ATtiny13 at 9.6 MHz", m, 9.6, 6, seconds);
    }
    if (wanted("traced toggler, ATtiny85")) {
        ChipMemory m = Toggler(*PartByName("attiny85"), 8);
        m.fuseLow = 0xE1;   // 16 MHz from the PLL
        TracedToggler("traced toggler, ATtiny85 at 16 MHz", m, 16, 8, seconds);
    }
    for (const bool terminal : {false, true}) {
        const std::string where = terminal ? "korvatest terminal idle" : "korvatest window idle";
        if (wanted((where + ", blink").c_str())) Idle("blink", WithBlink(), terminal, seconds);
        if (wanted((where + ", sleeping program").c_str())) Idle("sleeping program", Sleeper(), terminal, seconds);
    }
    if (wanted("register tab")) RegisterTabCost(argc, argv, seconds);
    if (wanted("avr-gdb")) InstrumentCost(seconds);
    return 0;
}
