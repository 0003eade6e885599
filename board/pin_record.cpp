#include "board/pin_record.h"

#include <algorithm>

void PinRecord::Put(BoardNs at, std::uint8_t levels)
{
    if (at < newest_) at = newest_;
    while (size_ > 0 && At(0).at < at - kKeepNs) DropOldest();
    if (size_ == ring_.size()) {
        if (ring_.size() < kMaxChanges)
            Grow();
        else
            DropOldest();
    }
    ring_[(head_ + size_) & (ring_.size() - 1)] = static_cast<std::uint64_t>(at) << 8 | levels;
    ++size_;
    last_ = levels;
    newest_ = at;
    if (onChange) onChange(at, levels);
}

void PinRecord::DropOldest()
{
    const PinChange oldest = At(0);
    before_ = oldest.levels;
    from_ = oldest.at;
    head_ = (head_ + 1) & (ring_.size() - 1);
    --size_;
    ++dropped_;
}

void PinRecord::Grow()
{
    std::vector<std::uint64_t> bigger(ring_.empty() ? 1024 : ring_.size() * 2);
    for (std::size_t i = 0; i < size_; ++i) bigger[i] = ring_[(head_ + i) & (ring_.size() - 1)];
    ring_.swap(bigger);
    head_ = 0;
}

std::size_t PinRecord::FirstAfter(BoardNs at) const
{
    std::size_t lo = 0, hi = size_;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (At(mid).at <= at)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::uint8_t PinRecord::LevelsAt(BoardNs at) const
{
    const std::size_t i = FirstAfter(at);
    return i == 0 ? before_ : At(i - 1).levels;
}

std::vector<PinChange> PinRecord::Span(BoardNs from, BoardNs to) const
{
    std::vector<PinChange> out;
    out.push_back({from, LevelsAt(from)});
    for (std::size_t i = FirstAfter(from); i < size_; ++i) {
        const PinChange c = At(i);
        if (c.at > to) break;
        out.push_back(c);
    }
    return out;
}

void PinRecord::Clear()
{
    ring_.clear();
    head_ = size_ = 0;
    last_ = before_ = 0;
    from_ = newest_ = 0;
    dropped_ = 0;
}
