// The reset jumper's two positions as the board window labels them; the
// tools' texts that tell the user where to put it quote the same constants
// (frame/labels.h).
#pragma once

namespace label {

inline constexpr char kResGnd[] = "RES an GND";
inline constexpr char kResOpen[] = "RES offen";

}  // namespace label
