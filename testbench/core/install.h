// The "Initialisieren" tab's two actions, free of the window: installing
// the bootloader file and its fuse pair by ISP, and the RC oscillator
// calibration stream. They drive the serial line unit and the ISP link and
// report through a SequenceUi (status field, progress bar, message box).
#pragma once

#include "isp/isp_part.h"
#include "isp/sequence_ui.h"

#include <optional>
#include <string>

constexpr const char* kBootloaderFile = "VTQT417.hex";

// The system clock the installation's fuse pair selects (4,8 MHz): what a
// program for korvatest is built for.
long InstalledClockHz();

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

// Where the installation takes kBootloaderFile from: the working directory
// first; when it holds no entry of that name, the installed data folder
// (<prefix>/share/korvano beside <prefix>/bin of the running program).
struct BootloaderFile {
    std::string path;        // the file to load; kBootloaderFile when found nowhere
    std::string dataFolder;  // the installed data folder, empty without one
    bool found = false;
    bool inDataFolder = false;
};
BootloaderFile FindBootloaderFile();
// The installed data folder, empty when the program does not run from an
// installation. Tests set another folder ("" for none); nullopt restores.
std::string BootloaderDataFolder();
void SetBootloaderDataFolder(const std::optional<std::string>& folder);
// The window's line that says which file an installation uses.
std::string BootloaderFileText(const BootloaderFile& file);

// ProgramHexClick: loads the bootloader file, writes it into the chip's
// flash and then the fuses. A file that cannot be read or is refused by
// the reader is reported in a message box (with the places searched);
// nothing is sent then and the flash image stays as it was. Data beyond
// the chip's 1 KB is not written, and a message box says so. The command
// line may name another file.
// What each step of an installation achieved, for a caller that says which
// step failed (the window shows the statuses only).
struct FuseStep {
    bool entered = false;   // 0x53 echo to Programming Enable
    bool written = false;   // both fuse writes echoed (IspWriteFuses)
    bool wrongPart = false; // the signature is not the ATtiny13's: nothing was written
};
struct InstallResult {
    bool loaded = false;         // the file was loaded; else nothing was sent
    bool flashEntered = false;   // 0x53 echo before the flash step
    // The signature read then is not the ATtiny13's (IspLastSignature):
    // nothing was erased or written, and the fuse step did not run.
    bool wrongPart = false;
    bool flashWritten = false;   // every flash instruction echoed
    FuseStep fuses;
    bool portFailed = false;     // the port failed or is not open at the end
};
InstallResult InstallBootloader(SequenceUi& ui, const BootloaderFile& file);
InstallResult InstallBootloader(SequenceUi& ui, const std::string& file);
inline InstallResult InstallBootloader(SequenceUi& ui) { return InstallBootloader(ui, FindBootloaderFile()); }

// Sets HighFuse/LowFuse to 0xEB/0x79 and writes them by ISP, status into ui,
// once the signature names the ATtiny13.
FuseStep ProgramFuses(SequenceUi& ui);

// korvatest is for the ATtiny13: its bootloader and firmware are written
// for it. The installation reads the signature after Programming Enable and
// refuses any other chip, by name, before anything is erased or written.
// The window's words for that: the chip found (or the signature when it is
// no known one) and what to do.
std::string WrongPartMessage(const Signature& signature);

// What the window explains after an installation.
enum class InstallOutcome {
    Done,
    FileRefused,  // nothing was sent
    NoAnswer,     // no echo to Programming Enable, or the chip fell silent during the flash write
    FuseNoAnswer, // the flash was written, the fuse step got no echo
    WrongPart,    // the chip is not an ATtiny13: nothing was erased or written
    PortFailed,   // the port failed or is not open
};
InstallOutcome OutcomeOf(const InstallResult& result);

// ButtonKalClick: 0xFF and twenty 0x00 at 20 ms, the chip restarted; then
// the bootloader is entered as an upload enters it (EnterBootloader): its
// greeting shows that the chip ran, not held in reset, and so took the
// stream. The greeting is all it relies on, so any bootloader of the
// upload's protocol passes. The chip is restarted again at the end; the
// status is "   ok" only with the greeting.
enum class CalibrationOutcome {
    Done,
    NoGreeting,  // the stream went out, but no bootloader greeted afterwards
    PortFailed,  // the port failed or is not open
};
CalibrationOutcome CalibrateOscillator(SequenceUi& ui);
// What is said when no greeting came: the stream is not confirmed, the
// likely causes (the jumper on RES an GND, no bootloader) and the next step;
// in German for the window, or in English.
std::string CalibrationNotConfirmedMessage(bool german = true);
