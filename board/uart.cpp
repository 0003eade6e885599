#include "board/uart.h"

BoardNs PcTransmitter::Start(BoardNs now, long baud)
{
    if (now >= freeAt_ || baud != runBaud_) {
        runStart_ = now > freeAt_ ? now : freeAt_;
        runBytes_ = 0;
        runBaud_ = baud;
    }
    const BoardNs start = runStart_ + BitsNs(10 * runBytes_, baud);
    ++runBytes_;
    freeAt_ = runStart_ + BitsNs(10 * runBytes_, baud);
    return start;
}
