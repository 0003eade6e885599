#include "board/uart.h"

#include "board/virtual_board.h"

#include <algorithm>

double PcTransmitter::Start(double now, long baud)
{
    const double start = std::max(now, freeAt_);
    freeAt_ = start + CharMs(baud);
    return start;
}

double ChipTransmitter::Send(double ms, std::uint8_t value)
{
    const double start = std::max(ms, freeAt_);
    freeAt_ = start + CharMs(baud_);
    // Keep the bytes whose levels a later look at PB1 may still see.
    while (!sent_.empty() && sent_.front().start + CharMs(baud_) + 1 < start) sent_.pop_front();
    sent_.push_back({start, value});
    board_.QueueToPc(value, freeAt_, baud_);
    return freeAt_;
}

bool ChipTransmitter::Pb1(double ms) const
{
    const double bit = BitMs(baud_);
    for (const Sent& s : sent_) {
        if (ms < s.start || ms >= s.start + 10 * bit) continue;
        const int n = static_cast<int>((ms - s.start) / bit);
        if (n == 0) return true;                    // start bit
        if (n <= 8) return ((s.value >> (n - 1)) & 1) == 0;
        return false;                               // stop bit
    }
    return false;                                   // idle
}

void ChipTransmitter::Stop(double ms)
{
    board_.DropToPcAfter(ms);
    sent_.clear();
    freeAt_ = 0;
}
