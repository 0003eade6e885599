// A virtual clock that tells its busy waits from its sleeps: each Spin and
// Sleep is told to the listener ("spin", "sleep") before time moves on.
#pragma once

#include "serial/clock.h"

#include <functional>
#include <string>

class RecordingClock : public VirtualClock {
public:
    void Spin(double ms) override
    {
        if (listener) listener("spin");
        VirtualClock::Spin(ms);
    }
    void Sleep(double ms) override
    {
        if (listener) listener("sleep");
        VirtualClock::Sleep(ms);
    }
    std::function<void(const std::string&)> listener;
};
