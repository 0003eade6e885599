// The longest gap between two event passes of the serial line unit (what a
// window gets to paint, run its timers and answer the window system), for
// each sequence of both tools and each adapter kind the board takes, in
// board time on the virtual clock; then for the installation and a 1 KB
// program through a CH340 and on the PC's own UART, the same in wall time
// with the virtual board in real time (the pass there only notes the time,
// so the figure is the unit's, not a window's paint). Each row ends with
// the gap; the sequence's own time is shown with and without the pass
// ("today" is without: the unit before the pass existed waited the same).
//
// The wall-time rows on the native port are run three times each, with and
// without the pass in turn, and show the median time (the machine's load
// moves a single run by a few per cent) and the longest gap of all.
//
// Usage: event_gaps [--board-only | --wall-only]. event_gaps runs
// event_gaps_korvatest (korvatest's sequences) and prints both tools' rows
// in one table.
#include "tests/cli/event_sequences.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void Row(const char* clock, const std::string& sequence, const std::string& kind, const SequenceRun& with,
         const SequenceRun& without)
{
    const double change = without.Ms() > 0 ? (with.Ms() - without.Ms()) / without.Ms() * 100 : 0;
    std::printf("%-5s %-17s %-14s time %9.1f ms without pass %9.1f ms (%+.2f %%)  longest gap %6.1f ms\n", clock,
                sequence.c_str(), kind.c_str(), with.Ms(), without.Ms(), change, with.LongestGapMs());
    std::fflush(stdout);
    if (!with.ok || !without.ok) std::fprintf(stderr, "%s on %s did not do its work\n", sequence.c_str(), kind.c_str());
}

// Runs of one sequence in wall time, with and without the pass in turn: the
// median time of each, the longest gap over all runs that had the pass.
void WallRow(const BoardSequence& s, const std::string& kind, int times)
{
    std::vector<double> with, without;
    double longest = 0;
    bool ok = true;
    for (int i = 0; i < times; ++i) {
        const SequenceRun a = RunInRealTime(s, kind, true);
        const SequenceRun b = RunInRealTime(s, kind, false);
        ok = ok && a.ok && b.ok;
        with.push_back(a.Ms());
        without.push_back(b.Ms());
        longest = std::max(longest, a.LongestGapMs());
    }
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    const double w = with[with.size() / 2], wo = without[without.size() / 2];
    std::printf("%-5s %-17s %-14s time %9.1f ms without pass %9.1f ms (%+.2f %%)  longest gap %6.1f ms\n", "wall",
                s.name.c_str(), kind.c_str(), w, wo, (w - wo) / wo * 100, longest);
    std::fflush(stdout);
    if (!ok) std::fprintf(stderr, "%s on %s did not do its work\n", s.name.c_str(), kind.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    const bool board = only != "--wall-only", wall = only != "--board-only";
    for (int n = 1; n <= 9; ++n) setenv(("KORVANO_COM" + std::to_string(n)).c_str(), "virtual", 1);
    for (const char* name : {"KORVANO_BOARD_STATE", "KORVANO_BOARD_TRACE", "KORVANO_BOARD_RESET", "KORVANO_BOARD_ADAPTER"})
        unsetenv(name);
    char pattern[] = "/tmp/korvano-event-gaps-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::filesystem::current_path(pattern);

    const std::vector<BoardSequence> sequences = event_sequences::Sequences(KORVANO_EXAMPLES);
    if (board)
        for (const BoardSequence& s : sequences)
            for (const std::string& kind : BoardAdapterKinds())
                Row("board", s.name, kind, RunOnVirtualBoard(s, kind, true), RunOnVirtualBoard(s, kind, false));
#ifndef KORVA_EVENT_SEQUENCES_KORVATEST
    // korvatest's board rows, then the wall-time rows of both.
    const std::string other = KORVA_EVENT_GAPS_KORVATEST_PATH;
    if (board && std::system((other + " --board-only").c_str()) != 0) return 1;
#endif
    if (wall)
        for (const BoardSequence& s : sequences)
            if (s.name == "install" || s.name == "program 1 KB")
                for (const std::string kind : {"native", "ch340"}) WallRow(s, kind, kind == "native" ? 3 : 1);
#ifndef KORVA_EVENT_SEQUENCES_KORVATEST
    if (wall && std::system((other + " --wall-only").c_str()) != 0) return 1;
#endif
    std::filesystem::current_path("/");
    std::filesystem::remove_all(pattern);
    return 0;
}
