#include "board/uart.h"

#include <algorithm>

double PcTransmitter::Start(double now, long baud)
{
    const double start = std::max(now, freeAt_);
    freeAt_ = start + CharMs(baud);
    return start;
}
