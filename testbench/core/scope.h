// The Scope tab's shots: a burst of samples from the board firmware, turned
// into polylines in the pixels of the 363 x 257 paint box (x to the right,
// y downwards). The window only draws what these return.
#pragma once

#include "examples/firmware/commands.h"

#include <vector>

constexpr int kScopeWidth = 363;
constexpr int kScopeHeight = 257;
constexpr int kOneChannelSamples = 61;
constexpr int kTwoChannelBytes = 62;

namespace board {
constexpr int kScopeOneChannel = CMD_SCOPE_ONE;
constexpr int kScopeTwoChannels = CMD_SCOPE_TWO;
}  // namespace board

struct ScopePoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScopePoint&) const = default;
};

// Drawn with one black pen from the first point through the others.
using ScopeTrace = std::vector<ScopePoint>;

// The frame before each shot: white fill, black outline, corners (0, 0) and
// (363, 257) with the right and bottom edges exclusive, so the outline lies
// on columns 0 and 362 and rows 0 and 256.
struct ScopeFrame {
    int left = 0, top = 0, right = kScopeWidth, bottom = kScopeHeight;
};

// What one shot draws over the frame: one trace or two.
struct ScopeShot {
    std::vector<ScopeTrace> traces;
    // The bytes the shot asked for and those that came before the first
    // one missing: fewer means the firmware did not answer (a chip in
    // reset, another program), and the traces end where the answer did.
    int expected = 0;
    int received = 0;
    bool Answered() const { return received == expected; }
};

// Sample 0 at x = 1, sample i at x = 6i; y = 255 - s, so a missing sample
// (-1) lies at y = 256, the bottom row.
ScopeTrace OneChannelTrace(const std::vector<int>& samples);
// Bytes alternate between the channels; each keeps its low 8 bits (a
// missing byte is 255, y = 0). First channel at x = 1, 12, 24 ...; second
// at x = 1, 18, 30 ... up to 366, beyond the box's right edge.
ScopeShot TwoChannelTraces(const std::vector<int>& bytes);

// Both queues purged, 0x64, 200 ms, 61 reads. Raw ReadByte results.
std::vector<int> ReadOneChannelShot();
// Both queues purged, 0x65, 20 ms, 62 reads.
std::vector<int> ReadTwoChannelShot();

// The volt scale: the height of a sample byte s (the ADC's top 8 bits,
// s * 4 / 1023 * 10.2 V) is 255 - s, so volts v lie at this y.
int ScopeVoltsY(double volts);

// The shots with their geometry: what Button4Click and Button5Click draw;
// only the samples that came, in front of the first one missing.
ScopeShot TakeOneChannelShot();
ScopeShot TakeTwoChannelShot();
