#include "board/board_speed.h"

bool ParseBoardSpeed(const std::string& text, int& slowing, std::string& error)
{
    static const char* const names[] = {"1", "0.1", "0.01", "0.001"};
    for (std::size_t i = 0; i < BoardSpeed::kSlowings.size(); ++i) {
        if (text != names[i]) continue;
        slowing = BoardSpeed::kSlowings[i];
        return true;
    }
    error = "\"" + text + "\": use 1 (real time), 0.1, 0.01 or 0.001";
    return false;
}

std::string SlowingText(int slowing)
{
    return slowing == 1 ? "real time" : "1/" + std::to_string(slowing);
}
