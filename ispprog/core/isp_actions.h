// The three actions of the ISP programmer, "Programmieren", "Löschen" and
// "Fuses programmieren": line steps, waits and status texts around the ISP
// link. Free of any window: the caller supplies a SequenceUi (status field,
// progress bar, message box) and, for programming, the file the user chose.
#pragma once

#include "isp/flash_image.h"
#include "isp/isp_part.h"
#include "isp/sequence_ui.h"

#include <functional>
#include <string>

// Status texts, blanks included. The Program tab's field and the Fuses tab's
// field differ in spacing.
namespace status {
inline constexpr const char* kBlank = " ";
inline constexpr const char* kProgramOk = "  ok  ";
inline constexpr const char* kProgramFail = " Fehler";
inline constexpr const char* kFuseOk = "   ok";
inline constexpr const char* kFuseFail = "  Fehler";
}  // namespace status

// Shown after an action whose chip answered only at the slow ISP clock.
inline constexpr const char* kSlowClockMessage =
    "Der Chip antwortete erst beim zweiten Versuch, mit langsamem ISP-Takt: er l\u00e4uft mit "
    "sehr langsamem Takt (z. B. \"128 kHz / 8\"). Die Aktion lief mit dem langsamen Takt.";

enum class IspOutcome {
    Done,         // every step ran and every echo came
    Cancelled,    // no file chosen: nothing was done
    FileRefused,  // the file did not open or did not read: nothing was sent
    NoAnswer,     // the chip did not echo (0x53: nothing was erased or written; or 0xA8)
    PortFailed,   // a line operation failed on the open port
    UnknownPart,  // the signature is no known part (IspLastSignature): nothing erased or written
    BeyondPart,   // the image sets data above the part's flash (refused): nothing erased or written
    PresetNotForPart,  // the part's fuses cannot express the preset: nothing written
    UnknownPreset,     // the text names no clock preset: nothing was sent
    // The chip was erased and then fell silent during the page writes:
    // IspPagesConfirmed pages were written, the old program is gone.
    StoppedWriting,
    // In programming mode, but the fuse writes came back without their echo:
    // whether the chip took them is not known.
    FusesNotConfirmed,
};

// The words for StoppedWriting: erased, which pages were written (of how
// many), the old program gone, the next step; German for the window or English.
std::string StoppedWritingMessage(bool german);
// Whether the last WriteLoadedImage erased the chip (its old program is
// gone then, whatever failed after).
bool LastWriteErased();
// The words for a port that failed after the erase: the pages confirmed.
std::string PortFailedAfterEraseMessage(bool german);

// "Programmieren" after the file dialog: loads fileName (listing it), then
// cycles the supply, enters programming mode, erases and writes the image
// page by page. An empty fileName (dialog cancelled) does nothing. A file
// that does not load is reported through ui.ShowMessage and leaves the image,
// the listing and the lines as they were.
// overBootloader: asked (see WriteLoadedImage) when the chip holds a bootloader.
IspOutcome RunProgramHex(SequenceUi& ui, ListingBox* listing, const std::string& fileName,
                         const std::function<bool()>& overBootloader = nullptr);

// The load step alone: true when the file was read without a problem and
// holds at least one data byte. On failure the message names the file and
// the problem; image and listing stay as they were (a file without data
// is listed). loaded, when given, receives what the reader found.
bool LoadImageFile(SequenceUi& ui, ListingBox* listing, const std::string& fileName,
                   HexLoadResult* loaded = nullptr);

// korvaisp's reach when it reads a HEX file: the largest part's flash (the
// part in the socket is known only once its signature is read).
int ProgramLastAddress();

// The line steps of "Programmieren" with the image as it stands. After
// Programming Enable the signature is read: a signature that is no known
// part ends the sequence (UnknownPart), nothing erased or written. Only
// the part's pages are written; data above its flash is not, and a message
// box says so at the end, or with refuseBeyondPart (the command line) the
// sequence ends before the erase (BeyondPart).
//
// On an ATtiny13 the flash is looked at before the erase: when it holds
// korvatest's bootloader (ChipHoldsBootloader) and the image does not,
// programming erases it and korvatest's next upload would fail. Then
// overBootloader is called, still before the erase: it tells the user and
// returns whether to go on; false ends the sequence (Cancelled), nothing
// erased or written.
IspOutcome WriteLoadedImage(SequenceUi& ui, bool refuseBeyondPart = false,
                            const std::function<bool()>& overBootloader = nullptr);
// In programming mode: word 0 of the chip's flash jumps to the bootloader
// (0xC17F, to word 0x180) and the bootloader's first word is programmed.
bool ChipHoldsBootloader();
// The words for it, in German for the window (a question there) or in
// English: the bootloader is erased by programming, and how to get it back.
std::string BootloaderEraseQuestion();
std::string BootloaderEraseNote(bool german);
// That message, for data up to highest, on the ATtiny13 / on part.
std::string BeyondChipMessage(std::uint16_t highest);
std::string BeyondChipMessage(std::uint16_t highest, const Part& part);

// "Löschen": Programming Enable, the signature, Chip Erase; no status.
// NoAnswer when Programming Enable got no echo, UnknownPart for an unknown
// signature: nothing was erased then.
IspOutcome RunErase(SequenceUi& ui);

// "Fuses programmieren". presetText is read once, after the status field has
// been blanked and pending messages processed; a text FindPreset does not
// know ends the sequence there (UnknownPreset), nothing sent. After Programming Enable the
// signature decides the bytes: the ATtiny13's pair of the preset, or for
// another part its low, high and extended byte (PresetFuses); nothing is
// written without the echo, for an unknown signature, or for a preset the
// part cannot express. HighFuse and LowFuse hold the bytes written,
// ExtendedFuse the extended byte (for a part with one).
IspOutcome RunFuseProg(SequenceUi& ui, const std::function<std::string()>& presetText);
IspOutcome RunFuseProg(SequenceUi& ui, const std::string& presetText);
extern int ExtendedFuse;

// The window's words for a preset that part cannot express: the part, the
// presets it can, and that nothing was written.
std::string PresetNotForPartMessage(const Part& part, const std::string& preset);
// The window's words for a text that names no preset: the text, the
// presets there are, and that nothing was written.
std::string UnknownPresetMessage(const std::string& preset);
