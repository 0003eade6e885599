// The "Upload" tab's action, free of the window: a user program from a HEX
// file into the chip through the serial bootloader.
//
//   load + list -> RelocateResetJump (word 0 -> bootloader, reset jump moved
//   to word 0x17E) -> EnterBootloader (greeting 0x69) -> BootWritePage for
//   pages 0..f and page 23 -> run command 0xCB
//
// The port is used as it is open; rate and time-outs are not touched.
#pragma once

#include "isp/flash_image.h"
#include "isp/sequence_ui.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace boot {
constexpr int kGreeting = 0x69;     // the bootloader's "i"
constexpr int kPageCommand = 0xC9;  // then address high, low, 32 bytes
constexpr int kRunCommand = 0xCB;
constexpr int kPageWritten = 'o';   // the page status after a frame
constexpr int kPageRefused = 'r';
constexpr int kPageNotWritten = 'e';
constexpr int kLastPage = 23;       // page 24 up holds the bootloader
constexpr int kPageBytes = 32;
constexpr int kSlotByte = 0x2FC;    // word 0x17E: the program's reset jump
constexpr std::uint16_t kBootJump = 0xC17F;  // RJMP from word 0 to 0x180
}  // namespace boot

// Status texts of Edit6 and the message of a program beyond page 23.
constexpr const char* kUploadStart = " ";
constexpr const char* kUploadOk = "   ok";
constexpr const char* kUploadFault = "  Fehler";
constexpr const char* kUploadTooLong = "Programm zu lang";
// The message of a program that reaches the reset slot (0x2FC) or the
// bootloader's pages: it is refused before anything is sent.
std::string UploadRefusedText(std::uint16_t highest, bool german = true);
// Why the loaded program cannot be uploaded, checked in this order: data
// beyond the ATtiny13's 1 KB (a file for a larger chip), data at the reset
// slot or above (UploadRefusedText), a first word that cannot be moved
// (ResetWordMessage). Empty when it can; German for the window or English.
std::string UploadRefusal(bool german = true);
// What the file dialog is preset to.
constexpr const char* kUploadFilter = "*.hex";

// The word an RJMP at word 0 reaches: 1 plus its 12-bit signed offset,
// around the ATtiny13's 512 words of flash as the chip's program counter
// wraps; -1 when w is no RJMP (0xC000 to 0xCFFF).
int ResetJumpTarget(std::uint16_t w);
// Word 0 of FlashImage is an RJMP whose target lies among the program's
// own words (1 to 0x17D): the only first word RelocateResetJump can move.
// Word 0 itself goes to the bootloader, 0x17E up are the slot and the
// bootloader's.
bool ResetWordIsJump();
// Why word 0 cannot be moved (no RJMP, or its target is out of reach), in
// German for the window or in English.
std::string ResetWordMessage(bool german = true);
// Word 0 of FlashImage becomes the jump to the bootloader and the program's
// own RJMP is re-encoded at word 0x17E with the 12-bit offset from there to
// the same target. False, the image unchanged, when ResetWordIsJump is not.
bool RelocateResetJump();
std::uint16_t ResetSlot();  // the word at 0x17E, as stored

// Powers the board up with the break held; true when the greeting came.
bool EnterBootloader();

// What a page frame found in its read places.
struct PageAnswer {
    bool ok = true;        // every echo equal to the byte sent, status 'o'
    int byte = -1;         // the frame's data byte (0..31) whose echo failed; -1: the status
    int expected = 0;      // the byte sent, or 'o'
    int got = -1;          // what came, -1 for nothing within the read time-out
};
// The frame for page p (0..23) from FlashImage, with its waits and reads.
// Each echo must equal the byte sent and the page status be 'o' (written;
// the bootloader answers 'r' refused, 'e' not written); the first answer
// that is wrong or missing ends the frame at once.
PageAnswer BootWritePage(int p);
// "page 5: the page status was 'e' (0x65) (not written: ...)" and the
// like, for the command line.
std::string DescribePageAnswer(int page, const PageAnswer& answer);

// f: the last page of the main loop, HighestAddress / 32 rounded up,
// capped at 23; tooLong when HighestAddress lies beyond page 23, so that
// bytes of the program are not sent.
struct PagePlan {
    int last = 0;
    bool tooLong = false;
};
PagePlan PlanPages(std::uint16_t highest);

// The window's parts of UploadClick that come between the core's steps.
struct UploadHooks {
    // Untick CheckBoxDTR, then CheckBoxTXD (their handlers run).
    std::function<void()> untickLineBoxes;
    // The file dialog preset to kUploadFilter: the name chosen, or none
    // when it was cancelled.
    std::function<std::optional<std::string>()> chooseFile;
};

// UploadClick after Timer1 is stopped: lines off, boxes unticked, status,
// file choice, load and listing, relocation, entry, frames, run command,
// DTR off. A cancelled dialog or a file that is not loaded sends nothing
// and leaves the image as it was (a file that was not loaded is named in
// a message box); the board then ends powered like after an upload.
// A port that failed during the run ends with kUploadFault. So does a
// wrong or missing answer in a page frame: no further frame and no run
// command is sent.
// A program with a byte at or above the reset slot (word 0x17E, then the
// bootloader from 0x300) cannot run: the slot would overwrite it or the
// bootloader's pages would go unwritten. It is refused after the load,
// before the bootloader is entered: a message box, kUploadFault, nothing sent.
struct UploadResult {
    int failedPage = -1;   // the page whose frame got a wrong answer, -1 if none
    PageAnswer answer;     // what it got
    bool refused = false;  // the program reaches the bootloader's part of the flash
    bool noGreeting = false;  // the bootloader did not greet: nothing was written
};
// The window's words for a page frame's wrong answer ("Seite 5: Antwort 'e' ...").
std::string DescribePageAnswerGerman(int page, const PageAnswer& answer);
UploadResult UploadSequence(SequenceUi& ui, ListingBox* listing, const UploadHooks& hooks);
// The same with the file given (none: a cancelled dialog).
UploadResult UploadSequence(SequenceUi& ui, ListingBox* listing,
                            const std::optional<std::string>& file);
