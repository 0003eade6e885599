// The "Virtuelles Board" window's labels that the tools' help names too
// (frame/labels.h): the window and its tabs.
#pragma once

namespace label {

inline constexpr char kBoardWindow[] = "Virtuelles Board";
inline constexpr char kBoardTab[] = "Board";
inline constexpr char kRegisterTab[] = "Register";

}  // namespace label
