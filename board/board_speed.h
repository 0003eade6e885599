// How fast the board's time runs against its clock: in real time, slowed to
// 1/10, 1/100 or 1/1000, or standing (paused). The board's time is its
// clock's time divided by the slowing, counted from each change, so that
// the chip's cycles, the trace and the windows keep one time: a paused
// board stands, a slowed one runs its cycles over that much more wall time.
#pragma once

#include "board/board_time.h"

#include <array>
#include <string>

class BoardSpeed {
public:
    // The slowings offered: real time, 1/10, 1/100, 1/1000.
    static constexpr std::array<int, 4> kSlowings = {1, 10, 100, 1000};

    // The board's time at the clock's time clockNs.
    BoardNs At(BoardNs clockNs) const { return paused_ ? base_ : base_ + (clockNs - clockBase_) / slowing_; }
    int Slowing() const { return slowing_; }
    bool Paused() const { return paused_; }
    bool RealTime() const { return slowing_ == 1 && !paused_; }

    // Each from the clock's time clockNs on; the board's time goes on from
    // where it was.
    void SetSlowing(BoardNs clockNs, int slowing)
    {
        Rebase(clockNs);
        slowing_ = slowing;
    }
    void Pause(BoardNs clockNs)
    {
        Rebase(clockNs);
        paused_ = true;
    }
    void Resume(BoardNs clockNs)
    {
        Rebase(clockNs);
        paused_ = false;
    }
    // Stands at board time `at` (not later than now): the chip stopped
    // there, within the time the board had reached.
    void StandAt(BoardNs clockNs, BoardNs at)
    {
        clockBase_ = clockNs;
        base_ = at;
        paused_ = true;
    }

private:
    void Rebase(BoardNs clockNs)
    {
        base_ = At(clockNs);
        clockBase_ = clockNs;
    }
    BoardNs base_ = 0;        // the board's time at clockBase_
    BoardNs clockBase_ = 0;   // the clock's time (ns since the board began)
    int slowing_ = 1;
    bool paused_ = false;
};

// KORVANO_BOARD_SPEED's value: "1", "0.1", "0.01" or "0.001", the slowing
// set (1, 10, 100, 1000); false with error set for anything else.
bool ParseBoardSpeed(const std::string& text, int& slowing, std::string& error);
// "real time", "1/10", ... for the trace.
std::string SlowingText(int slowing);
