#include "testbench/core/install.h"

#include "frame/cli_messages.h"
#include "isp/c_program.h"

#include "files/file_layer.h"
#include "frame/cli_messages.h"
#include "testbench/core/upload.h"
#include "files/utf8_path.h"
#include "isp/flash_image.h"
#include "isp/isp_link.h"
#include "isp/isp_read.h"
#include "serial/serial_line.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kCalibrationNotConfirmed =
    "The calibration stream was sent, but no bootloader greeted afterwards (no 0x69 when it was entered): "
    "the chip did not run, so the oscillator is not calibrated. Most likely the jumper is on RES at GND (the "
    "chip is held in reset), or the bootloader is not installed. Put the jumper on RES open (install the "
    "bootloader first, with RES at GND) and calibrate again.";

constexpr int kHighFuse = 0xEB;
// The chip's default low fuse with clock select 01 (4.8 MHz RC) and bit 4.
constexpr int kLowFuse = ((0x6A & 0xFC) | 0x01) | 0x10;
static_assert(kLowFuse == 0x79);

// Set when a step of the installation needed the slow ISP clock, with
// what to say then.
bool neededSlowClock = false;
std::string slowNote;

void NoteSlowPace()
{
    neededSlowClock = true;
    slowNote = IspPace() == kIspSlowStepMs && !TraitsOf(ComAdapter()).usb
                   ? std::string(kSlowClockNote)
                   : IspSlowPaceMessage("Die Installation");
}

std::string WorkingDirectory()
{
    std::error_code ec;
    const auto dir = std::filesystem::current_path(ec);
    return ec ? std::string("(unbekannt: ") + ec.message() + ")" : dir.string();
}

std::string Hex4(int value)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", value & 0xFFFF);
    return buf;
}

// Loads the bootloader file; on any failure (a file without a data byte
// included: it would leave an erased chip) the user is told why and where
// it was looked for, and the caller sends nothing.
bool LoadBootloader(SequenceUi& ui, const std::string& file, const std::string& searched)
{
    const bool german = ui.German();
    return LoadHexOrTell(ui, file, nullptr,
                         MsgIn(german, "Working directory: ") + WorkingDirectory() +
                             (searched.empty() ? std::string() : std::string("\n") + MsgIn(german, "Installed data folder: ") + searched) +
                             "\n" + MsgIn(german, "Nothing was sent to the chip."),
                         true);
}

std::optional<std::string> dataFolderOverride;

// Programming Enable's fourth byte, Delay(10) and the signature: true when
// it names the ATtiny13 (the part the ISP link then works on).
bool EnterAtiny13()
{
    IspEnableFinish();
    Delay(10);
    return IspIdentifyPart() == &Attiny13();
}

// KORVANO_DATA_FROM_BIN, set by the build: the way from an installation's
// bin folder to its data folder ("../share/korvano").

InstallResult Install(SequenceUi& ui, const std::string& file, const std::string& searched)
{
    InstallResult result;
    ClearComFault();
    ui.SetStatus(kStatusStart);
    if (!LoadBootloader(ui, file, searched)) {
        ui.SetStatus(kStatusFault);
        return result;
    }
    result.loaded = true;
    ui.ProcessMessages();

    neededSlowClock = false;
    const bool echoed = IspEnableEcho([] {
        IspPowerOff();
        Delay(1000);
        SetRts(1);
        Delay(150);
    });
    if (echoed && IspSlowClock()) NoteSlowPace();
    ui.SetStatus(kStatusBusy);
    ui.ProcessMessages();

    // Only the chip's own 32 pages; the rest of a larger file is dropped.
    const bool beyondChip = HighestAddress >= kChipFlashBytes;
    result.flashEntered = echoed;
    result.wrongPart = echoed && !EnterAtiny13();
    if (result.wrongPart) {
        ui.SetStatus(kStatusFault);
    } else if (echoed) {
        IspChipErase();
        Sleep(100);
        Delay(100);
        // A chip that falls silent during the write takes nothing more.
        result.flashWritten = IspWriteImage(ui, true);
        IspPowerOff();
        Delay(250);
        Sleep(250);
        ui.SetStatus(result.flashWritten ? kStatusOk : kStatusFault);
    } else {
        ui.SetStatus(kStatusFault);
    }

    // Another chip takes neither the bootloader nor its fuses.
    if (!result.wrongPart) result.fuses = ProgramFuses(ui);

    IspPowerOff();
    Delay(250);
    Sleep(250);
    SetRts(1);
    SetDtr(1);
    ui.SetPosition(0);

    result.portFailed = ComFault() || !ComOpen();
    if (result.portFailed) ui.SetStatus(kStatusFault);
    if (neededSlowClock) ui.TellSlowClock(slowNote);
    if (echoed && beyondChip && !result.wrongPart)
        ui.ShowMessage(MsgFillIn(ui.German(),
                                 "{0} holds data up to address {1}. Only the chip's 32 pages (up to 0x03FF) were "
                                 "written; the rest was not.",
                                 {file, Hex4(HighestAddress)}));
    return result;
}

}  // namespace

InstallOutcome OutcomeOf(const InstallResult& r)
{
    if (!r.loaded) return InstallOutcome::FileRefused;
    if (r.portFailed) return InstallOutcome::PortFailed;
    if (r.wrongPart || r.fuses.wrongPart) return InstallOutcome::WrongPart;
    if (!r.flashEntered || !r.flashWritten) return InstallOutcome::NoAnswer;
    if (!r.fuses.entered || !r.fuses.written) return InstallOutcome::FuseNoAnswer;
    return InstallOutcome::Done;
}

std::string BootloaderDataFolder()
{
    if (dataFolderOverride) return *dataFolderOverride;
    const std::string program = ProgramFile();
    if (program.empty()) return "";
    std::error_code ec;
    const std::filesystem::path exe = PathOf(program);
    const std::filesystem::path folder = (exe.parent_path() / KORVANO_DATA_FROM_BIN).lexically_normal();
    return std::filesystem::is_directory(folder, ec) ? folder.string() : "";
}

void SetBootloaderDataFolder(const std::optional<std::string>& folder) { dataFolderOverride = folder; }

BootloaderFile FindBootloaderFile()
{
    BootloaderFile f;
    f.path = kBootloaderFile;
    f.dataFolder = BootloaderDataFolder();
    std::error_code ec;
    // Any entry of that name is the user's choice, even one that cannot be
    // read: it is reported then, never passed over for another file.
    if (std::filesystem::exists(std::filesystem::symlink_status(kBootloaderFile, ec))) {
        f.found = true;
        return f;
    }
    if (!f.dataFolder.empty()) {
        const std::filesystem::path installed = PathOf(f.dataFolder) / kBootloaderFile;
        if (std::filesystem::exists(installed, ec)) {
            f.path = installed.string();
            f.found = f.inDataFolder = true;
        }
    }
    return f;
}

std::string BootloaderFileText(const BootloaderFile& f)
{
    if (!f.found) return std::string("Datei: ") + kBootloaderFile + " nicht gefunden";
    if (f.inDataFolder) return "Datei: " + f.path + " (installiert)";
    std::error_code ec;
    return "Datei: " + (std::filesystem::current_path(ec) / f.path).string();
}

InstallResult InstallBootloader(SequenceUi& ui, const BootloaderFile& file)
{
    const bool searchedData = !file.found && !file.dataFolder.empty();
    return Install(ui, file.path, searchedData ? file.dataFolder : "");
}

InstallResult InstallBootloader(SequenceUi& ui, const std::string& file) { return Install(ui, file, ""); }

FuseStep ProgramFuses(SequenceUi& ui)
{
    FuseStep step;
    HighFuse = kHighFuse;
    LowFuse = kLowFuse;
    const bool echoed = IspEnableEcho([] {
        SetRts(0);
        SetDtr(0);
        SetTxd(0);
        Delay(500);
        SetRts(1);
        Delay(200);
    });
    if (echoed && IspSlowClock() && !neededSlowClock) NoteSlowPace();
    ui.SetStatus(echoed ? kStatusOk : kStatusFault);
    step.entered = echoed;
    if (echoed) {
        step.wrongPart = !EnterAtiny13();
        step.written = !step.wrongPart && IspWriteFuses(HighFuse, LowFuse, true);
        if (!step.written) ui.SetStatus(kStatusFault);
    }
    Delay(10);
    SetRts(0);
    SetTxd(0);
    SetDtr(0);
    Delay(500);
    ClearBuffer();
    SetRts(1);
    SetDtr(1);
    return step;
}

namespace {

// Off for 100 ms, on again: the chip starts afresh (the bootloader with an
// erased reset slot waits for the calibration stream).
void RestartChip()
{
    SetRts(0);
    SetDtr(0);
    Delay(100);
    SetRts(1);
    SetDtr(1);
    Delay(100);
    SetDtr(0);
}

}  // namespace

CalibrationOutcome CalibrateOscillator(SequenceUi& ui)
{
    ClearComFault();
    SetRts(1);
    SetDtr(1);
    Delay(100);
    SendByte(0xFF);
    for (int i = 0; i < 20; ++i) {
        SendByte(0x00);
        Delay(20);
    }
    RestartChip();
    // The stream has no answer; a bootloader that greets now ran then too.
    const bool greeted = ComOpen() && !ComFault() && EnterBootloader();
    RestartChip();
    if (ComFault() || !ComOpen()) {
        ui.SetStatus(kStatusFault);
        return CalibrationOutcome::PortFailed;
    }
    ui.SetStatus(greeted ? kStatusOk : kStatusFault);
    return greeted ? CalibrationOutcome::Done : CalibrationOutcome::NoGreeting;
}

std::string CalibrationNotConfirmedMessage(bool german)
{
    return german ? GermanMsg(kCalibrationNotConfirmed) : kCalibrationNotConfirmed;
}

std::string WrongPartMessage(const Signature& signature)
{
    const Part* part = PartBySignature(signature);
    const std::string found = part ? "ein " + std::string(part->name)
                                   : "ein Chip mit der Signatur " + SignatureText(signature) +
                                         ", die kein bekannter Chip hat";
    std::string text = "Im Sockel steckt " + found +
                       ". korvatest ist f\u00fcr den ATtiny13: Bootloader und Firmware sind f\u00fcr ihn "
                       "geschrieben. Es wurde nichts gel\u00f6scht oder geschrieben.\n";
    if (part) return text + "N\u00e4chster Schritt: einen ATtiny13 einsetzen. Den " + std::string(part->name) +
                            " programmiert korvaisp.";
    return text + "Wahrscheinlich steckt kein Chip im Sockel, er sitzt nicht richtig, oder der Jumper steckt "
                  "nicht auf RES an GND.\nN\u00e4chster Schritt: einen ATtiny13 richtig einsetzen, den Jumper "
                  "auf RES an GND stecken und noch einmal installieren.";
}

long InstalledClockHz()
{
    return BuildClockHz(Attiny13(), Fuses{static_cast<std::uint8_t>(kLowFuse), static_cast<std::uint8_t>(kHighFuse), 0xFF});
}
