#include "board/pin_analysis.h"

namespace {

bool Bit(std::uint8_t levels, int channel) { return (levels >> channel) & 1; }

// Whether change i of the record is the edge asked for.
bool IsEdge(const PinRecord& record, std::size_t i, int channel, Edge edge)
{
    const bool before = Bit(i == 0 ? record.LevelsBefore() : record.At(i - 1).levels, channel);
    const bool after = Bit(record.At(i).levels, channel);
    return before != after && after == (edge == Edge::Rising);
}

// The first such edge at index from or later; Size() if none.
std::size_t NextEdge(const PinRecord& record, std::size_t from, int channel, Edge edge)
{
    while (from < record.Size() && !IsEdge(record, from, channel, edge)) ++from;
    return from;
}

}  // namespace

Pulse PulseAt(const PinRecord& record, int channel, BoardNs at)
{
    Pulse p;
    // The last rising edge at or before at.
    std::size_t i = record.FirstAfter(at);
    while (i > 0 && !IsEdge(record, i - 1, channel, Edge::Rising)) --i;
    if (i == 0) return p;
    const std::size_t rise = i - 1;
    const std::size_t fall = NextEdge(record, rise + 1, channel, Edge::Falling);
    const std::size_t next = NextEdge(record, fall + 1, channel, Edge::Rising);
    if (next >= record.Size()) return p;
    p.found = true;
    p.rise = record.At(rise).at;
    p.fall = record.At(fall).at;
    p.nextRise = record.At(next).at;
    return p;
}

std::vector<BoardNs> EdgesIn(const PinRecord& record, int channel, Edge edge, BoardNs from, BoardNs to)
{
    std::vector<BoardNs> out;
    for (std::size_t i = record.FirstAfter(from); i < record.Size(); ++i) {
        const PinChange c = record.At(i);
        if (c.at > to) break;
        if (IsEdge(record, i, channel, edge)) out.push_back(c.at);
    }
    return out;
}

BoardNs FirstEdgeAfter(const PinRecord& record, int channel, Edge edge, BoardNs after)
{
    const std::size_t i = NextEdge(record, record.FirstAfter(after), channel, edge);
    return i < record.Size() ? record.At(i).at : -1;
}

BoardNs LastEdgeAtOrBefore(const PinRecord& record, int channel, Edge edge, BoardNs at)
{
    for (std::size_t i = record.FirstAfter(at); i > 0; --i)
        if (IsEdge(record, i - 1, channel, edge)) return record.At(i - 1).at;
    return -1;
}
