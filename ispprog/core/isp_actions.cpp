/*
 * Runs the sequences that program, erase and set the fuses of a chip, and words the messages for
 * their failures. Each sequence clears the port fault, enters programming mode through
 * IspEnableEcho, identifies the part and only then changes anything; afterwards it switches the
 * lines and evaluates the outcome. A port fault takes precedence over the other results, because
 * nothing read over a failed port can be relied on. The image to write lives in the globals
 * FlashImage and HighestAddress, so a file must be loaded before WriteLoadedImage runs. The
 * messages about a broken-off write take their page counts from the link layer and belong directly
 * after that write.
 */
#include "ispprog/core/isp_actions.h"

#include "frame/cli_messages.h"
#include "ispprog/core/fuse_presets.h"
#include "isp/isp_link.h"
#include "isp/isp_read.h"
#include "serial/serial_line.h"

#include <cstdio>

int ExtendedFuse = 0xFF;

namespace {

// Tells the user when the chip answered only at the slow ISP clock.
void TellSlowClock(SequenceUi& ui, bool answered)
{
    // A chip that did not answer has no clock worth reporting; the caller tells that failure
    // instead.
    if (!answered || !IspSlowClock()) return;
    // The slow chip's case on the PC's own UART keeps its words.
    ui.TellSlowClock(IspPace() == kIspSlowStepMs && !TraitsOf(ComAdapter()).usb
                         ? std::string(kSlowClockMessage)
                         : IspSlowPaceMessage("Die Aktion"));
}

// The signature first: Programming Enable's fourth byte, Delay(10) and the
// three Read Signature Byte instructions. The part, or null when the
// signature is no known part.
const Part* EnterAndIdentify()
{
    // The callers come here only after IspEnableEcho has reported the echo.
    IspEnableFinish();
    Delay(10);
    return IspIdentifyPart();
}

}  // namespace

// The limit is the image buffer, not a chip: a file is loaded before the part is known, so data
// above the chip's flash is noticed only after the identification.
int ProgramLastAddress() { return kFlashImageSize - 1; }

bool LoadImageFile(SequenceUi& ui, ListingBox* listing, const std::string& fileName,
                   HexLoadResult* loaded)
{
    return LoadHexOrTell(ui, fileName, listing, "Nothing was programmed.", true, loaded,
                         ProgramLastAddress());
}

std::string BeyondChipMessage(std::uint16_t highest, const Part& part)
{
    // snprintf cuts the text at 239 characters plus the terminator instead of running over. The
    // temporary strings behind the c_str() calls live until the call has returned.
    char text[240];
    std::snprintf(text, sizeof text,
                  "Das Programm enth\u00e4lt Daten bis Adresse 0x%04X. Geschrieben wurden nur die "
                  "%d Seiten des Chips (%s, %s, bis %s); der Rest wurde nicht geschrieben.",
                  highest, part.FlashPages(), std::string(part.name).c_str(), FlashSizeText(part).c_str(),
                  LastFlashAddressText(part).c_str());
    return text;
}

std::string BeyondChipMessage(std::uint16_t highest) { return BeyondChipMessage(highest, Attiny13()); }

// Needs programming mode and an identified part, because it reads flash and asks IspPart().
bool ChipHoldsBootloader()
{
    constexpr int kBootByte = 0x300;  // word 0x180
    if (&IspPart() != &Attiny13()) return false;
    // Flash words are stored low byte first, so 7F C1 is the word 0xC17F, an RJMP with offset
    // 0x17F. The jump goes to offset + 1, word 0x180, which is byte 0x300.
    if (IspReadFlashByte(0) != 0x7F || IspReadFlashByte(1) != 0xC1) return false;
    // The AND of two bytes is 0xFF only if both are 0xFF, which is an erased word. The jump alone
    // is not enough: something must also stand at its target.
    return (IspReadFlashByte(kBootByte) & IspReadFlashByte(kBootByte + 1)) != 0xFF;
}

namespace {

// The image brings the bootloader along (as VTQT417.hex does).
bool ImageHoldsBootloader()
{
    // The same test as ChipHoldsBootloader, made on the loaded image. Such an image writes the
    // bootloader back, so the user need not be asked.
    return FlashImage[0] == 0x7F && FlashImage[1] == 0xC1 && HighestAddress >= 0x300 &&
           (FlashImage[0x300] & FlashImage[0x301]) != 0xFF;
}

constexpr const char* kBootloaderEraseNote =
    "the chip holds korvatest's bootloader (word 0 jumps to word 0x180); programming erases it, and "
    "korvatest's uploads fail until it is installed again (korvatest install, RES at GND)";

}  // namespace

std::string BootloaderEraseNote(bool german) { return german ? GermanMsg(kBootloaderEraseNote) : kBootloaderEraseNote; }

std::string BootloaderEraseQuestion()
{
    return GermanMsg("The chip holds korvatest's bootloader. Programming erases it: korvatest's uploads then fail "
                     "until it is installed again (korvatest, tab \"Initialisieren\", \"Bootloader und Fuses\", "
                     "RES at GND).\n\nProgram all the same?");
}

namespace {
// Reset at the start of WriteLoadedImage and set once the erase has been sent.
// IspOutcome::PortFailed alone does not say whether the old program is gone; this flag does.
bool lastWriteErased = false;
}  // namespace

bool LastWriteErased() { return lastWriteErased; }

IspOutcome WriteLoadedImage(SequenceUi& ui, bool refuseBeyondPart, const std::function<bool()>& overBootloader)
{
    ClearComFault();
    lastWriteErased = false;
    bool answered = IspEnableEcho([] {
        // Supply cycled with the ISP clock low; RES is held at GND by the user.
        SetTxd(0);
        SetRts(0);
        Delay(100);
        SetRts(1);
        Delay(150);
    });
    ui.SetStatus(answered ? status::kProgramOk : status::kProgramFail);
    ui.ProcessMessages();
    // Done stands for "not refused" here, not for a finished write.
    IspOutcome refused = IspOutcome::Done;
    const Part* part = answered ? EnterAndIdentify() : nullptr;
    if (answered && !part)
        refused = IspOutcome::UnknownPart;
    else if (part && refuseBeyondPart && HighestAddress >= part->flashBytes)
        refused = IspOutcome::BeyondPart;
    // Comes into play when refuseBeyondPart is false: the write then goes ahead and the user is
    // told at the end. With 1024 bytes of flash, a highest address of 0x03FF fits and 0x0400 is
    // beyond.
    const bool beyondChip = part && HighestAddress >= part->flashBytes;
    bool stoppedWriting = false;
    // Told before the erase; the user may keep the bootloader.
    const bool keep = refused == IspOutcome::Done && answered && overBootloader && !ImageHoldsBootloader() &&
                      ChipHoldsBootloader() && !overBootloader();
    // Only the last branch erases. keep is true when the chip holds a bootloader, the image brings
    // none and the callback said no; the chip's flash is not read for this if there is no
    // callback.
    if (refused != IspOutcome::Done) {
        answered = false;
        ui.SetStatus(status::kProgramFail);
    } else if (keep) {
        ui.SetStatus(status::kBlank);
    } else if (answered) {
        IspChipErase();
        // Set before the pages are written, so that a failure during the writing still finds it
        // true.
        lastWriteErased = true;
        // Leaves the chip time to finish the erase before the first page is sent.
        Sleep(100);
        // Erased by now: a chip that stops answering on the way has lost its
        // old program and holds only the pages confirmed.
        if (!IspWriteImage(ui, false)) {
            answered = false;
            stoppedWriting = true;
            ui.SetStatus(status::kProgramFail);
        }
    }

    // All outcomes pass through here, refusals and the kept bootloader included, so the chip
    // leaves programming mode and RTS is on again whatever happened.
    IspPowerOff();
    Sleep(500);
    ui.SetPosition(0);
    Delay(500);
    SetRts(1);

    // Asked before refused: a port that fails during the identification can look like an unknown
    // signature.
    if (ComFault()) {
        if (answered) ui.SetStatus(status::kProgramFail);
        return IspOutcome::PortFailed;
    }
    if (refused != IspOutcome::Done) return refused;
    if (keep) return IspOutcome::Cancelled;
    if (stoppedWriting) return IspOutcome::StoppedWriting;
    // The messages wait until the supply has been cycled, so an open dialog does not hold the chip
    // in programming mode.
    TellSlowClock(ui, answered);
    if (answered && beyondChip) ui.ShowMessage(BeyondChipMessage(HighestAddress, *part));
    return answered ? IspOutcome::Done : IspOutcome::NoAnswer;
}

IspOutcome RunProgramHex(SequenceUi& ui, ListingBox* listing, const std::string& fileName,
                         const std::function<bool()>& overBootloader)
{
    // No file chosen counts as cancelled; neither the image nor the port is touched.
    if (fileName.empty()) return IspOutcome::Cancelled;
    if (!LoadImageFile(ui, listing, fileName)) return IspOutcome::FileRefused;
    ui.ProcessMessages();
    // With false a program too large for the chip is not refused: the part that fits is written
    // and the message names the rest.
    return WriteLoadedImage(ui, false, overBootloader);
}

IspOutcome RunErase(SequenceUi& ui)
{
    ClearComFault();
    const bool answered = IspEnableEcho([] {
        SetRts(0);
        Delay(500);
        SetRts(1);
        Delay(150);
    });
    const Part* part = answered ? EnterAndIdentify() : nullptr;
    if (part) IspChipErase();
    // RTS stays off; the board keeps its supply through DTR.
    SetRts(0);
    SetTxd(0);
    Delay(200);
    if (ComFault()) return IspOutcome::PortFailed;
    // Without a known part no erase was sent, so this must not end as Done although the chip
    // answered.
    if (answered && !part) return IspOutcome::UnknownPart;
    TellSlowClock(ui, answered);
    return answered ? IspOutcome::Done : IspOutcome::NoAnswer;
}

namespace {

// The fuse writes for part: high and low as the ATtiny13's instructions
// send them, then the extended byte where the part has one. True when each
// was echoed.
bool WritePartFuses(const Part& part, const Fuses& fuses)
{
    // The bytes are ordered low, high, extended in Fuses. The globals are set to what is actually
    // sent, replacing the ATtiny13 pair that RunFuseProg put there.
    HighFuse = fuses[1];
    LowFuse = fuses[0];
    ExtendedFuse = part.fuseBytes > 2 ? fuses[2] : 0xFF;
    bool echoed = IspWriteFuses(HighFuse, LowFuse, false);
    // The call stands left of && on purpose: the extended byte is sent even if the first two were
    // not echoed, and the result still turns false.
    if (part.fuseBytes > 2) echoed = IspWriteExtendedFuse(ExtendedFuse) && echoed;
    return echoed;
}

}  // namespace

IspOutcome RunFuseProg(SequenceUi& ui, const std::function<std::string()>& presetText)
{
    ui.SetStatus(status::kBlank);
    ui.ProcessMessages();

    // Fetched after the pending window messages have been handled, so the text is the one valid at
    // this moment.
    const std::string preset = presetText();
    // A text that names no preset is refused before the chip is touched:
    // writing some other pair instead would not be what the box shows.
    const FusePresetEntry* entry = FindPreset(preset);
    if (!entry) {
        ui.SetStatus(status::kFuseFail);
        return IspOutcome::UnknownPreset;
    }
    // The pair as the table has it, for instance 0xEB and 0x79 for "4,8 MHz". It stands until the
    // part is known, and stays if the part is refused.
    HighFuse = entry->pair.high;
    LowFuse = entry->pair.low;
    ExtendedFuse = 0xFF;

    ClearComFault();
    bool ok = IspEnableEcho([] {
        SetRts(1);  // the supply is not switched off first
        Delay(200);
    });
    const bool answered = ok;
    ui.SetStatus(ok ? status::kFuseOk : status::kFuseFail);
    IspOutcome refused = IspOutcome::Done;
    if (answered) {
        const Part* part = EnterAndIdentify();
        // PresetFuses needs a part, so an unknown one leaves fuses empty; the test for part comes
        // first below to keep the two refusals apart.
        const std::optional<Fuses> fuses = part ? PresetFuses(*part, preset) : std::nullopt;
        if (!part)
            refused = IspOutcome::UnknownPart;
        else if (!fuses)
            refused = IspOutcome::PresetNotForPart;
        else if (!WritePartFuses(*part, *fuses) || ComFault())
            refused = IspOutcome::FusesNotConfirmed;
        if (refused != IspOutcome::Done) ok = false;
        if (!ok) ui.SetStatus(status::kFuseFail);
    }
    Delay(10);

    // Both lines go off for half a second. Changed fuse bits take effect once the chip has left
    // programming mode.
    SetRts(0);
    SetDtr(0);
    Delay(500);
    SetRts(1);

    if (ComFault()) {
        if (ok) ui.SetStatus(status::kFuseFail);
        return IspOutcome::PortFailed;
    }
    if (refused != IspOutcome::Done) return refused;
    TellSlowClock(ui, answered);
    // Past the checks above, ok is false only if the chip did not echo Programming Enable.
    return ok ? IspOutcome::Done : IspOutcome::NoAnswer;
}

IspOutcome RunFuseProg(SequenceUi& ui, const std::string& presetText)
{
    return RunFuseProg(ui, [&presetText] { return presetText; });
}

std::string PresetNotForPartMessage(const Part& part, const std::string& preset)
{
    std::string possible;
    // Lists what the part in the socket can take, whereas UnknownPresetMessage lists the whole
    // table, since no part is known there.
    for (const char* t : PresetTextsFor(part)) possible += (possible.empty() ? "\"" : ", \"") + std::string(t) + "\"";
    return "Im Sockel steckt ein " + std::string(part.name) + ". Die Vorgabe \"" + preset +
           "\" gibt es nur f\u00fcr den ATtiny13: der " + std::string(part.name) +
           " hat diesen Takt nicht. Es wurde nichts geschrieben.\n"
           "M\u00f6glich sind f\u00fcr ihn: " + possible + ". Bitte eine davon w\u00e4hlen.";
}

std::string UnknownPresetMessage(const std::string& preset)
{
    std::string possible;
    for (const char* t : kFusePresetTexts) possible += (possible.empty() ? "\"" : ", \"") + std::string(t) + "\"";
    return MsgFill(true,
                   "\"{0}\" is none of the clock presets. Nothing was sent to the chip.\nThe presets are: {1} (with a "
                   "comma or a point). Please choose one of them.",
                   {preset, possible});
}

std::string PortFailedAfterEraseMessage(bool german)
{
    // The pages are written from 0 up, so a count of 5 means pages 0 to 4. Zero needs its own
    // sentence, because the range would end at -1. The text states that the chip was erased, so it
    // fits only where LastWriteErased() is true.
    const int written = IspPagesConfirmed();
    const std::string all = std::to_string(IspImagePages());
    if (written == 0)
        return MsgFill(german,
                       "The chip had been erased before the port failed, so the old program is gone, and no page of "
                       "the new one ({0} pages) was written. Plug the adapter in again, choose its port and program "
                       "again.",
                       {all});
    return MsgFill(german,
                   "The chip had been erased before the port failed, so the old program is gone; pages 0 to {0} of "
                   "the new one were written, the rest of its {1} pages not. Plug the adapter in again, choose its "
                   "port and program again.",
                   {std::to_string(written - 1), all});
}

std::string StoppedWritingMessage(bool german)
{
    // The same count as in PortFailedAfterEraseMessage, for a chip that fell silent while the port
    // kept working. Pages without a confirmed echo are not counted as written.
    const int written = IspPagesConfirmed();
    const std::string all = std::to_string(IspImagePages());
    if (written == 0)
        return MsgFill(german,
                       "The chip stopped answering while the pages were written (its instructions came back without "
                       "their echo): it had been erased, so the old program is gone, and no page of the new one "
                       "({0} pages) was confirmed. Is the board still connected and the jumper on RES at GND? Then "
                       "program again.",
                       {all});
    return MsgFill(german,
                   "The chip stopped answering while the pages were written (its instructions came back without their "
                   "echo): it had been erased, so the old program is gone; pages 0 to {0} of the new one were "
                   "written, the rest of its {1} pages not. Is the board still connected and the jumper on RES at "
                   "GND? Then program again.",
                   {std::to_string(written - 1), all});
}
