// The recording port with a firmware stand-in: bytes written are recorded
// as usual, and a command byte with a queued answer puts that answer into
// the receive queue, so that a purge before the command cannot drop it.
#pragma once

#include "tests/support/recording_port.h"

#include <map>
#include <string>
#include <vector>

class FakeBoard {
public:
    FakeBoard();  // port COM1 open at 38400 with korvatest's 300 ms time-out
    ~FakeBoard();

    // The next time command is written, answer with bytes.
    void Answer(int command, std::vector<int> bytes);
    // The trace since the last call, with the wait after the last event
    // ("W40 +5 W80 +5"), and forget it.
    std::string Take();
    FakePort port;

private:
    std::map<int, std::vector<std::vector<int>>> answers_;
};
