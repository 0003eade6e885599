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
// Usage: event_gaps [--board-only]. event_gaps runs event_gaps_korvatest
// (korvatest's sequences) and prints both tables' rows in one.
#include "tests/cli/event_sequences.h"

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

}  // namespace

int main(int argc, char** argv)
{
    const bool boardOnly = argc > 1 && std::string(argv[1]) == "--board-only";
    for (int n = 1; n <= 9; ++n) setenv(("KORVANO_COM" + std::to_string(n)).c_str(), "virtual", 1);
    for (const char* name : {"KORVANO_BOARD_STATE", "KORVANO_BOARD_TRACE", "KORVANO_BOARD_RESET", "KORVANO_BOARD_ADAPTER"})
        unsetenv(name);
    char pattern[] = "/tmp/korvano-event-gaps-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::filesystem::current_path(pattern);

    const std::vector<BoardSequence> sequences = event_sequences::Sequences(KORVANO_EXAMPLES);
    for (const BoardSequence& s : sequences)
        for (const std::string& kind : BoardAdapterKinds())
            Row("board", s.name, kind, RunOnVirtualBoard(s, kind, true), RunOnVirtualBoard(s, kind, false));
#ifndef KORVA_EVENT_SEQUENCES_KORVATEST
    // korvatest's board rows, then every wall-time row.
    const std::string other = KORVA_EVENT_GAPS_KORVATEST_PATH;
    if (std::system((other + " --board-only").c_str()) != 0) return 1;
#endif
    if (!boardOnly) {
        for (const BoardSequence& s : sequences) {
            if (s.name != "install" && s.name != "program 1 KB") continue;
            for (const std::string kind : {"native", "ch340"})
                Row("wall", s.name, kind, RunInRealTime(s, kind, true), RunInRealTime(s, kind, false));
        }
    }
#ifndef KORVA_EVENT_SEQUENCES_KORVATEST
    if (!boardOnly && std::system(other.c_str()) != 0) return 1;
#endif
    std::filesystem::current_path("/");
    std::filesystem::remove_all(pattern);
    return 0;
}
