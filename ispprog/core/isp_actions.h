// The three actions of the ISP programmer, "Programmieren", "Löschen" and
// "Fuses programmieren": line steps, waits and status texts around the ISP
// link. Free of any window: the caller supplies a SequenceUi (status field,
// progress bar, message box) and, for programming, the file the user chose.
#pragma once

#include "isp/flash_image.h"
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

// The fuse pair "Fuses programmieren" sent last; set from the preset each run.
extern int HighFuse;
extern int LowFuse;

enum class IspOutcome {
    Done,         // every step ran and every echo came
    Cancelled,    // no file chosen: nothing was done
    FileRefused,  // the file did not open or did not read: nothing was sent
    NoAnswer,     // the chip did not echo (0x53 or 0xA8)
    PortFailed,   // a line operation failed on the open port
};

// "Programmieren" after the file dialog: loads fileName (listing it), then
// cycles the supply, enters programming mode, erases and writes the image
// page by page. An empty fileName (dialog cancelled) does nothing. A file
// that does not load is reported through ui.ShowMessage and leaves the image,
// the listing and the lines as they were.
IspOutcome RunProgramHex(SequenceUi& ui, ListingBox* listing, const std::string& fileName);

// The load step alone: true when the file was read without a problem. On
// failure the message names the file and the problem; image and listing
// stay as they were.
bool LoadImageFile(SequenceUi& ui, ListingBox* listing, const std::string& fileName);

// The line steps of "Programmieren" with the image as it stands.
IspOutcome WriteLoadedImage(SequenceUi& ui);

// "Löschen": Programming Enable and Chip Erase, no echo examined, no status.
IspOutcome RunErase();

// "Fuses programmieren". presetText is read once, after the status field has
// been blanked and pending messages processed.
IspOutcome RunFuseProg(SequenceUi& ui, const std::function<std::string()>& presetText);
IspOutcome RunFuseProg(SequenceUi& ui, const std::string& presetText);
