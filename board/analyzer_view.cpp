#include "board/analyzer_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int AnalyzerView::XOf(BoardNs at) const
{
    const double x = static_cast<double>(at - start) * width / static_cast<double>(span);
    return static_cast<int>(std::floor(std::clamp(x, -1.0, static_cast<double>(width))));
}

BoardNs AnalyzerView::AtX(int x) const
{
    return start + static_cast<BoardNs>(std::llround(static_cast<double>(x) * static_cast<double>(span) / width));
}

const std::vector<BoardNs>& ZoomSpans()
{
    static const std::vector<BoardNs> spans = [] {
        std::vector<BoardNs> s;
        for (BoardNs decade = 10 * kNsPerUs; decade < 100 * kNsPerSecond; decade *= 10)
            for (BoardNs step : {1, 2, 5})
                if (decade * step <= 60 * kNsPerSecond) s.push_back(decade * step);
        s.push_back(60 * kNsPerSecond);
        s.erase(std::unique(s.begin(), s.end()), s.end());
        return s;
    }();
    return spans;
}

std::vector<ColumnLevels> Columns(const PinRecord& record, const AnalyzerView& view, BoardNs newest)
{
    std::vector<ColumnLevels> cols(static_cast<std::size_t>(std::max(view.width, 0)));
    if (cols.empty()) return cols;
    const int last = std::min(view.width - 1, view.XOf(newest));
    const int first = std::max(0, view.XOf(std::max(view.start, record.From())));
    if (last < first) return cols;
    const auto put = [&](int x, std::uint8_t high, std::uint8_t low) {
        cols[static_cast<std::size_t>(x)].high |= high;
        cols[static_cast<std::size_t>(x)].low |= low;
    };
    // Column x gathers the level in effect at its start and every change
    // in it; the change that leaves it is found by one comparison with the
    // column's end (no division per change).
    std::uint8_t levels = record.LevelsAt(view.start);
    int x = first;
    BoardNs columnEnd = view.AtX(x + 1);
    std::uint8_t high = levels, low = static_cast<std::uint8_t>(~levels);
    const BoardNs stop = std::min(view.End(), newest);
    for (std::size_t i = record.FirstAfter(view.start); i < record.Size(); ++i) {
        const PinChange c = record.At(i);
        if (c.at > stop) break;
        if (c.at >= columnEnd) {
            put(x, high, low);
            const int cx = std::min(last, std::max(x + 1, view.XOf(c.at)));
            for (int between = x + 1; between < cx; ++between) put(between, levels, static_cast<std::uint8_t>(~levels));
            x = cx;
            columnEnd = view.AtX(x + 1);
            high = levels;
            low = static_cast<std::uint8_t>(~levels);
        }
        high |= c.levels;
        low |= static_cast<std::uint8_t>(~c.levels);
        levels = c.levels;
    }
    put(x, high, low);
    for (int after = x + 1; after <= last; ++after) put(after, levels, static_cast<std::uint8_t>(~levels));
    for (ColumnLevels& c : cols) {
        c.low &= (1 << kRecordedChannels) - 1;
        c.high &= (1 << kRecordedChannels) - 1;
    }
    return cols;
}

namespace {

std::string Decimal(const char* format, double value)
{
    char t[48];
    std::snprintf(t, sizeof t, format, value);
    std::string s = t;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

}  // namespace

std::string DurationWords(BoardNs ns)
{
    const std::string sign = ns < 0 ? "\u2212" : "";
    const BoardNs a = ns < 0 ? -ns : ns;
    if (a < kNsPerUs) return sign + std::to_string(a) + " ns";
    if (a < kNsPerMs) return sign + Decimal("%.3f \u00b5s", static_cast<double>(a) / 1e3);
    if (a < kNsPerSecond) return sign + Decimal("%.4f ms", static_cast<double>(a) / 1e6);
    return sign + Decimal("%.4f s", static_cast<double>(a) / 1e9);
}

std::string FrequencyWords(double hz)
{
    if (hz >= 1e6) return Decimal("%.4f MHz", hz / 1e6);
    if (hz >= 1e3) return Decimal("%.4f kHz", hz / 1e3);
    return Decimal("%.4f Hz", hz);
}

std::string DutyWords(double duty) { return Decimal("%.1f %%", duty * 100); }
