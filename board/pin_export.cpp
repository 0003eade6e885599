#include "board/pin_export.h"

#include <cstdio>

namespace {

// One printable identifier per channel: PB0..PB4, then VCC.
constexpr char kIds[kRecordedChannels] = {'!', '"', '#', '$', '%', '&'};
const char* const kNames[kRecordedChannels] = {"PB0", "PB1", "PB2", "PB3", "PB4", "VCC"};

void AppendTime(std::string& out, BoardNs at)
{
    char t[24];
    const int n = std::snprintf(t, sizeof t, "#%lld\n", static_cast<long long>(at));
    out.append(t, static_cast<std::size_t>(n));
}

void AppendValue(std::string& out, int channel, std::uint8_t levels)
{
    out += ((levels >> channel) & 1) ? '1' : '0';
    out += kIds[channel];
    out += '\n';
}

}  // namespace

std::string VcdHeader()
{
    std::string out = "$version korvano virtual board $end\n$timescale 1 ns $end\n$scope module board $end\n";
    for (int c = 0; c < kRecordedChannels; ++c)
        out += std::string("$var wire 1 ") + kIds[c] + " " + kNames[c] + " $end\n";
    out += "$upscope $end\n$enddefinitions $end\n";
    return out;
}

void AppendVcdStart(std::string& out, BoardNs at, std::uint8_t levels)
{
    AppendTime(out, at);
    out += "$dumpvars\n";
    for (int c = 0; c < kRecordedChannels; ++c) AppendValue(out, c, levels);
    out += "$end\n";
}

void AppendVcdChange(std::string& out, BoardNs at, std::uint8_t before, std::uint8_t after)
{
    if (before == after) return;
    AppendTime(out, at);
    for (int c = 0; c < kRecordedChannels; ++c)
        if (((before ^ after) >> c) & 1) AppendValue(out, c, after);
}

std::string VcdText(const std::vector<PinChange>& span, BoardNs end)
{
    std::string out = VcdHeader();
    if (span.empty()) return out;
    AppendVcdStart(out, span.front().at, span.front().levels);
    for (std::size_t i = 1; i < span.size(); ++i)
        AppendVcdChange(out, span[i].at, span[i - 1].levels, span[i].levels);
    if (end > span.back().at) AppendTime(out, end);
    return out;
}

std::string CsvText(const std::vector<PinChange>& span)
{
    std::string out = "Zeit_ns;PB0;PB1;PB2;PB3;PB4;VCC\n";
    for (const PinChange& c : span) {
        char row[64];
        const int n = std::snprintf(row, sizeof row, "%lld;%d;%d;%d;%d;%d;%d\n", static_cast<long long>(c.at),
                                    c.levels & 1, (c.levels >> 1) & 1, (c.levels >> 2) & 1, (c.levels >> 3) & 1,
                                    (c.levels >> 4) & 1, (c.levels >> 5) & 1);
        out.append(row, static_cast<std::size_t>(n));
    }
    return out;
}
