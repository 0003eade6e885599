// The windows' labels that other texts name too: "Erste Schritte", the
// command lines' help, the advice after a failure. Each is written once,
// here; the window shows it and those texts quote it. Plain C++ (UTF-8), so
// that the command lines without Qt read the same constants.
#pragma once

#include "board/jumper_labels.h"   // kResGnd, kResOpen
#include "board/window_labels.h"   // kBoardWindow, kBoardTab, kRegisterTab
#include "board/speed_labels.h"    // the board window's speed bar and avr-gdb

namespace label {

// The menus of both tools.
inline constexpr char kComMenu[] = "COM";
inline constexpr char kHelpMenu[] = "Hilfe";
inline constexpr char kFirstSteps[] = "Erste Schritte";

// korvaisp: its tabs and the buttons of its sequences.
inline constexpr char kProgramTab[] = "Program";
inline constexpr char kFusesTab[] = "Fuses";
inline constexpr char kProgram[] = "Programmieren";
inline constexpr char kErase[] = "L\u00f6schen";
inline constexpr char kFuseProg[] = "Fuses programmieren";

// korvatest: its tabs and the buttons of its sequences. The installation's
// button shows its name with a space after it, as it always did.
inline constexpr char kInitTab[] = "Initialisieren";
inline constexpr char kUploadTab[] = "Upload";
inline constexpr char kTerminalTab[] = "Terminal";
inline constexpr char kInterfaceTab[] = "Interface";
inline constexpr char kScopeTab[] = "Scope";
inline constexpr char kInstall[] = "Bootloader und Fuses";
inline constexpr char kCalibrate[] = "RC-Oszillator kalibrieren";
inline constexpr char kLoadHex[] = "Hex-Datei laden";

}  // namespace label
