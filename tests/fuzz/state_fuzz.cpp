// libFuzzer target for the virtual board's state file parser (the text a
// KORVANO_BOARD_STATE file holds). Built and run by scripts/fuzz-board.
//
// Besides crashes and sanitizer reports it checks: a refused text leaves the
// memory as it was and says why; a loaded one gives a chip that formats to
// a text which loads again to the same chip.
#include "board/state_file.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "state_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ChipMemory memory;
    memory.flash[7] = 0x12;   // recognisable, to see whether a refusal kept it
    const ChipMemory before = memory;
    std::string why;
    const StateLoad load = ParseState(text, memory, why);
    Check(load != StateLoad::Missing, "a text is never missing");
    if (load == StateLoad::Refused) {
        Check(memory == before, "a refused text changed the memory");
        Check(!why.empty(), "a refusal without a reason");
        return 0;
    }
    Check(memory.signature == before.signature, "loaded a foreign chip");
    ChipMemory again;
    Check(ParseState(FormatState(memory), again, why) == StateLoad::Loaded, "own text refused");
    Check(again == memory, "own text loads to another chip");
    return 0;
}
