// The tools through each USB serial adapter of the virtual board's model
// (board/usb_adapter.h), in board time on the virtual clock (so every
// figure is exact and repeatable), against the floor of each work: the
// least number of USB round trips the wiring allows for it, times the
// round trip, plus the waits the sequences mandate.
//
// Works: `korvaisp program` of 1 KB with the read-back, `korvaisp fuses`,
// `korvatest install` of VTQT417.hex, `korvatest upload` of blink onto a
// chip that holds the bootloader (executed by the chip).
//
// The floor of a work, from its run on the PC's own UART (every line
// operation instant there, so that run's time is its own floor): the
// mandated waits W are that run's time less
// the ISP link's bit waits (25 of 0.11 ms a byte); the round trips are
// the line changes outside the instructions (a ch341 break change takes
// two), and for each instruction its 64 clock edges, the DTR changes its
// 32 bits need (entering at its first bit's level), and for ftdi_sio and
// cp210x one CTS request per bit whose answer the work uses (the echo of
// Programming Enable and of Write Fuse High bits, the data byte of a
// read). ch341 and pl2303 answer CTS from their reports: instead of a
// request, a used bit must come two report intervals and the chip's 20 us
// after the falling edge it answers; what the DTR change and rising edge
// before it leave of that is added. Received bytes are counted as they
// arrive (a USB packet's wait is not in the floor).
//
// The kinds are the traits table's (serial/adapter_kind.h) that the board
// models, then the FTDI timer that may not be lowered, then each adapter
// whose kind the tools are not told.
//
// Each tool's core owns its fuse pair, so one process links one command
// line: adapter_bench (korvaisp's works) runs adapter_bench_korvatest
// (korvatest's, KORVA_BENCH_KORVATEST; it prints its figures as plain
// numbers) and prints one table: the README's. `--check README.md` fails
// (exit 1) when the README's table differs from it, `--write README.md`
// puts it in.
#include "board/board_port.h"
#include "isp/isp_read.h"
#include "serial/serial_line.h"
#ifdef KORVA_BENCH_KORVATEST
#include "testbench/cli/korvatest_cli.h"
#else
#include "ispprog/cli/korvaisp_cli.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Cli = int (*)(int, const char* const*, CliStreams);

// Every kind the board models (the traits table), then each with a latency
// timer that may not be lowered, then each adapter whose kind the tools are
// not told.
std::vector<std::string> Kinds()
{
    std::vector<std::string> kinds;
    for (const AdapterTraits& t : AdapterTable())
        if (t.modelled) kinds.emplace_back(t.name);
    for (const AdapterTraits& t : AdapterTable())
        if (t.modelled && t.latencyTimer) kinds.push_back(std::string(t.name) + ",locked");
    for (const AdapterTraits& t : AdapterTable())
        if (t.modelled && t.usb) kinds.push_back(std::string(t.name) + ",unnamed");
    return kinds;
}
const std::vector<std::string> kKinds = Kinds();

#ifndef KORVA_BENCH_KORVATEST
// "CH340", "FTDI, timer at 16 ms", "CH340, kind not told": the table's words for a kind.
std::string Label(const std::string& text)
{
    AdapterKind kind{};
    AdapterFromName(text.substr(0, text.find(',')), kind);
    std::string label = TraitsOf(kind).label;
    if (text.ends_with(",locked")) label += ", timer at 16 ms";
    if (text.ends_with(",unnamed")) label += ", kind not told";
    return label;
}

// The README's lines around the table.
constexpr const char* kTableBegin = "<!-- the table of bench/adapters (a test checks it) -->";
constexpr const char* kTableEnd = "<!-- end of the table of bench/adapters -->";

// The README's text, and where its table starts and ends (npos when the
// lines are missing).
std::string ReadmeText(const std::string& path, std::size_t& from, std::size_t& to)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    from = to = std::string::npos;
    const auto begin = text.find(std::string(kTableBegin) + "\n");
    const auto end = text.find(std::string(kTableEnd) + "\n");
    if (begin != std::string::npos && end != std::string::npos && begin < end) {
        from = begin + std::strlen(kTableBegin) + 1;
        to = end;
    }
    return text;
}

std::string ReadmeTable(const std::string& path)
{
    std::size_t from = 0, to = 0;
    const std::string text = ReadmeText(path, from, to);
    return from == std::string::npos ? std::string() : text.substr(from, to - from);
}

// Puts table between the lines, through a new file renamed over the old.
bool WriteReadmeTable(const std::string& path, const std::string& table)
{
    std::size_t from = 0, to = 0;
    const std::string text = ReadmeText(path, from, to);
    if (from == std::string::npos) {
        std::fprintf(stderr, "%s: no lines\n%s\n%s\n", path.c_str(), kTableBegin, kTableEnd);
        return false;
    }
    const std::string fresh = path + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << text.substr(0, from) << table << text.substr(to);
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(fresh, path, ec);
    return !ec;
}
#endif

struct Work {
    const char* name;
    Cli cli;
    const char* tool;
    std::vector<std::string> args;
    // Untimed steps before the timed run, on the same board.
    std::function<void(VirtualBoard&)> prepare;
};

struct Run {
    double ms = 0;
    bool ok = false;
    std::vector<std::vector<int>> instructions;   // bytes sent, in order
    std::vector<std::pair<double, std::string>> lines;   // PC line changes: time, "DTR 1"
    std::vector<double> ispEnds;                  // each instruction's isp event
};

int RunCli(Cli cli, const char* tool, const std::vector<std::string>& args, std::string& err)
{
    std::vector<const char*> argv{tool};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, errs;
    const int code = cli(static_cast<int>(argv.size()), argv.data(), CliStreams{out, errs, false});
    err = errs.str();
    return code;
}

Run Measure(const Work& w, const std::string& adapter)
{
    VirtualClock clock;
    VirtualBoard board(clock);
    ComScope line;
    line.UseClock(clock).UseVirtualOpener(BoardOpener(board));
    AdapterModel model;
    std::string error;
    if (!ParseAdapter(adapter, model, error)) std::exit(2);
    board.SetAdapter(model);
    if (w.prepare) w.prepare(board);
    board.GetTrace().Clear();
    const double start = clock.NowMs();
    std::string err;
    Run r;
    r.ok = RunCli(w.cli, w.tool, w.args, err) == 0 && board.GetTrace().Faults().empty();
    if (!r.ok) std::fprintf(stderr, "%s on %s failed: %s\n", w.name, adapter.c_str(), err.c_str());
    r.ms = clock.NowMs() - start;
    for (const TraceEvent& e : board.GetTrace().Events()) {
        if (e.kind == TraceKind::Isp) {
            std::istringstream in(e.text);
            std::vector<int> bytes(4);
            for (int& b : bytes) in >> std::hex >> b;
            r.instructions.push_back(bytes);
            r.ispEnds.push_back(e.Ms());
        } else if (e.kind == TraceKind::Line && e.text.rfind("CTS", 0) != 0) {
            r.lines.emplace_back(e.Ms(), e.text);
        }
    }
    return r;
}

// The bytes of an instruction whose answer the works use.
int UsedByte(const std::vector<int>& b)
{
    if (b[0] == 0xAC && (b[1] == 0x53 || b[1] == 0xA8)) return 2;   // echo during the third
    switch (b[0]) {
    case 0x20: case 0x28: case 0x30: case 0x38: case 0x50: case 0x58: return 3;   // data
    default: return -1;
    }
}

double Floor(const Run& native, const AdapterModel& m)
{
    constexpr double kByteWaits = 25 * 0.11;
    const double r = NsToMs(m.roundTrip);
    // On the PC's own UART the bit waits are mandated too: its floor is its time.
    if (!m.Usb()) return native.ms;
    const double waits = native.ms - 4 * kByteWaits * static_cast<double>(native.instructions.size());
    // Line changes outside the instructions (on the PC's own UART an
    // instruction runs from 10.80 ms before its isp event to 0.20 after;
    // DTR off at that end is a power-off, not the link's).
    double trips = 0;
    std::size_t k = 0;
    for (const auto& [at, text] : native.lines) {
        while (k < native.ispEnds.size() && native.ispEnds[k] + 0.2 + 1e-6 < at) ++k;
        const bool inside = k < native.ispEnds.size() && at >= native.ispEnds[k] - 10.8 - 1e-6 &&
                            !(text == "DTR 0" && at >= native.ispEnds[k] + 0.2 - 1e-6);
        if (!inside) trips += text.rfind("TXD", 0) == 0 ? m.BreakTrips() : 1;
    }
    double fresh = 0;
    const bool stale = m.Traits().staleCts;
    for (const std::vector<int>& b : native.instructions) {
        int previous = (b[0] >> 7) & 1;
        const int used = UsedByte(b);
        for (int i = 0; i < 32; ++i) {
            const int bit = (b[i / 8] >> (7 - i % 8)) & 1;
            const int dtr = bit != previous ? 1 : 0;
            trips += 2 * m.BreakTrips() + dtr;
            previous = bit;
            if (i / 8 != used) continue;
            if (stale)
                fresh += std::max(0.0, m.Traits().CtsAgeMs() + 0.02 - r * (dtr + m.BreakTrips()));
            else
                trips += 1;
        }
    }
    return waits + r * trips + fresh;
}

void WriteHex(const std::string& name, int size)
{
    std::vector<std::uint8_t> image(size);
    for (int i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::ofstream(name, std::ios::binary) << IntelHexText(image);
}

std::vector<Work> Works()
{
#ifdef KORVA_BENCH_KORVATEST
    const auto installed = [](VirtualBoard& board) {
        std::string err;
        if (RunCli(KorvatestCli, "korvatest", {"install"}, err) != 0) std::exit(1);
        board.SetResetJumper(ResetJumper::Open);
    };
    return {{"install", KorvatestCli, "korvatest", {"install"}, nullptr},
            {"upload blink", KorvatestCli, "korvatest", {"upload", "blink.hex"}, installed}};
#else
    return {{"program 1 KB + verify", KorvaispCli, "korvaisp", {"program", "image.hex"}, nullptr},
            {"fuses", KorvaispCli, "korvaisp", {"fuses", "4,8 MHz"}, nullptr}};
#endif
}

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
#ifndef KORVA_BENCH_KORVATEST
    // The README named, before the work moves to its own folder.
    const std::string readme = argc == 3 ? std::filesystem::absolute(argv[2]).string() : std::string();
#endif
    for (int n = 1; n <= 9; ++n) setenv(("KORVANO_COM" + std::to_string(n)).c_str(), "virtual", 1);
    for (const char* name : {"KORVANO_BOARD_STATE", "KORVANO_BOARD_TRACE", "KORVANO_BOARD_RESET", "KORVANO_BOARD_ADAPTER"})
        unsetenv(name);
    char pattern[] = "/tmp/korvano-adapter-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    std::filesystem::current_path(dir);
    WriteHex("image.hex", 1024);
    std::filesystem::copy_file(KORVANO_EXAMPLES "/bootloader/VTQT417.hex", "VTQT417.hex");
    std::filesystem::copy_file(KORVANO_EXAMPLES "/blink/blink.hex", "blink.hex");

    // kind -> "ms floor ok" per work
    std::vector<std::vector<std::string>> cells;
    const std::vector<Work> works = Works();
    for (const Work& w : works) {
        const Run native = Measure(w, "native");
        std::vector<std::string> column;
        for (const std::string& kind : kKinds) {
            AdapterModel m;
            std::string error;
            ParseAdapter(kind, m, error);
            const Run run = kind == "native" ? native : Measure(w, kind);
            char cell[96];
            std::snprintf(cell, sizeof cell, "%.1f %.1f %d", run.ms, Floor(native, m), run.ok ? 1 : 0);
            column.push_back(cell);
        }
        cells.push_back(column);
    }
    std::error_code ec;
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir, ec);

#ifdef KORVA_BENCH_KORVATEST
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        std::printf("%s", kKinds[k].c_str());
        for (const auto& column : cells) std::printf(" %s", column[k].c_str());
        std::printf("\n");
    }
    return 0;
#else
    // korvatest's works from its own process.
    std::vector<std::string> more(std::size(kKinds));
    if (std::FILE* p = popen(KORVA_BENCH_KORVATEST_PATH, "r")) {
        char buf[512];
        for (std::size_t k = 0; k < more.size() && std::fgets(buf, sizeof buf, p); ++k) {
            std::string line = buf;
            const auto space = line.find(' ');
            more[k] = space == std::string::npos ? "" : line.substr(space + 1);
        }
        pclose(p);
    }
    // The README's table: one row a kind, each cell the board time and,
    // through an adapter, the floor in parentheses.
    std::string table = "| Adapter | 1 KB program with verify | Fuses | Installation | Upload of blink |\n"
                        "|---|---|---|---|---|\n";
    bool allOk = true;
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        std::vector<std::string> row{cells[0][k], cells[1][k]};
        std::istringstream in(more[k]);
        for (std::string a, b, c; in >> a >> b >> c;) row.push_back(a + " " + b + " " + c);
        allOk = allOk && row.size() == 4;
        table += "| " + Label(kKinds[k]) + " |";
        for (const std::string& cell : row) {
            double ms = 0, floor = 0;
            int ok = 0;
            std::istringstream c(cell);
            c >> ms >> floor >> ok;
            allOk = allOk && ok;
            char text[64];
            if (kKinds[k] == "native")
                std::snprintf(text, sizeof text, " %.2f s%s |", ms / 1000, ok ? "" : " FAIL");
            else
                std::snprintf(text, sizeof text, " %.2f s (%.2f)%s |", ms / 1000, floor / 1000, ok ? "" : " FAIL");
            table += text;
        }
        table += "\n";
    }
    std::fputs(table.c_str(), stdout);
    std::puts(allOk ? "every run correct (exit 0, no fault on the board)" : "SOME RUNS FAILED");
    if (argc == 3 && std::string(argv[1]) == "--check") {
        const std::string written = ReadmeTable(readme);
        if (written != table) {
            std::fprintf(stderr, "%s: the adapter table between the lines\n%s\n%s\ndiffers from the bench's "
                                 "(above); it reads:\n%s(adapter_bench --write README.md puts the bench's in)\n",
                         readme.c_str(), kTableBegin, kTableEnd, written.c_str());
            return 1;
        }
        std::printf("%s: the adapter table is the bench's\n", readme.c_str());
    } else if (argc == 3 && std::string(argv[1]) == "--write") {
        if (!WriteReadmeTable(readme, table)) return 1;
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: adapter_bench [--check README.md | --write README.md]\n");
        return 2;
    }
    return allOk ? 0 : 1;
#endif
}
