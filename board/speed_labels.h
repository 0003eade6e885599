// The board window's speed bar and avr-gdb check box as they are labelled;
// "Hilfe" quotes the same constants (frame/labels.h).
#pragma once

namespace label {

inline constexpr char kPause[] = "Pause";
inline constexpr char kResume[] = "Weiter";
inline constexpr char kStep[] = "Schritt";
inline constexpr char kRunToPortChange[] = "Bis Port B sich \u00e4ndert";
inline constexpr char kRealTime[] = "Echtzeit";
inline constexpr char kGdbServe[] = "avr-gdb an Port";

}  // namespace label
