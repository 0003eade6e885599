// The "Initialisieren" tab's two actions, free of the window: installing
// the bootloader file and its fuse pair by ISP, and the RC oscillator
// calibration stream. They drive the serial line unit and the ISP link and
// report through a SequenceUi (status field, progress bar, message box).
#pragma once

#include "isp/sequence_ui.h"

#include <string>

extern int HighFuse;  // the fuse pair ProgramFuses writes (low byte sent)
extern int LowFuse;

constexpr const char* kBootloaderFile = "VTQT417.hex";
constexpr int kChipFlashSize = 1024;  // 32 pages of 32 bytes

// Status texts of the tab.
constexpr const char* kStatusStart = " ";
constexpr const char* kStatusBusy = "  ........  ";
constexpr const char* kStatusOk = "   ok";
constexpr const char* kStatusFault = "  Fehler";
// Shown at the end of an installation whose chip answered only at the slow
// ISP clock (it ran on a very slow clock; the new fuses end that).
constexpr const char* kSlowClockNote =
    "Der Chip antwortete erst beim zweiten Versuch, mit langsamem ISP-Takt: er lief mit sehr "
    "langsamem Takt (z. B. \"128 kHz / 8\"). Die Installation lief mit dem langsamen Takt.";

// ProgramHexClick: loads kBootloaderFile from the working directory, writes
// it into the chip's flash and then the fuses. A file that cannot be read
// or is refused by the reader is reported in a message box; nothing is
// sent then and the flash image stays as it was. Data beyond the chip's
// 1 KB is not written, and a message box says so. The command line may
// name another file instead of kBootloaderFile.
void InstallBootloader(SequenceUi& ui, const std::string& file = kBootloaderFile);

// Writes HighFuse/LowFuse (0xEB/0x79) by ISP, status into ui.
void ProgramFuses(SequenceUi& ui);

// ButtonKalClick: 0xFF and twenty 0x00 at 20 ms; nothing is read back.
void CalibrateOscillator(SequenceUi& ui);
