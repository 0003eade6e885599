#include "testbench/core/upload.h"

#include "frame/cli_common.h"
#include "frame/cli_messages.h"
#include "serial/serial_line.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Loads the chosen file and lists it; a file that is not loaded is named
// in a message box and changes nothing.
bool LoadProgram(SequenceUi& ui, ListingBox* listing, const std::string& file)
{
    // As far as the largest chip's flash, so that a file made for one is
    // told as such (UploadRefusal), not as a reader's problem.
    return LoadHexOrTell(ui, file, listing, "Nothing was sent to the chip.", true, nullptr, kFlashImageSize - 1);
}

// Reads one answer of a frame; false (with answer filled) when it is not
// the byte expected.
bool Expect(PageAnswer& answer, int byte, int expected)
{
    const int got = ReadByte();
    if (got == expected) return true;
    answer = {false, byte, expected, got};
    return false;
}

std::string Shown(int value)
{
    char text[48];
    if (value < 0) return "nothing";
    if (value >= 0x20 && value < 0x7F)
        std::snprintf(text, sizeof text, "'%c' (0x%02X)", value, value);
    else
        std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace

namespace {

constexpr int kChipWords = kChipFlashBytes / 2;
constexpr int kSlotWord = boot::kSlotByte / 2;

std::uint16_t FirstWord() { return static_cast<std::uint16_t>(FlashImage[0] + 256 * FlashImage[1]); }

}  // namespace

int ResetJumpTarget(std::uint16_t w)
{
    if ((w & 0xF000) != 0xC000) return -1;
    const int k = (w & 0x0800) ? static_cast<int>(w & 0x0FFF) - 0x1000 : static_cast<int>(w & 0x0FFF);
    return ((1 + k) % kChipWords + kChipWords) % kChipWords;
}

bool ResetWordIsJump()
{
    const int target = ResetJumpTarget(FirstWord());
    return target >= 1 && target < kSlotWord;
}

bool RelocateResetJump()
{
    if (!ResetWordIsJump()) return false;
    // From the slot back to the target: -0x17E to -2 words, no wrap needed.
    const int k = ResetJumpTarget(FirstWord()) - (kSlotWord + 1);
    const auto slot = static_cast<std::uint16_t>(0xC000 | (k & 0x0FFF));
    FlashImage[boot::kSlotByte] = slot & 0xFF;
    FlashImage[boot::kSlotByte + 1] = slot >> 8;
    FlashImage[0] = boot::kBootJump & 0xFF;
    FlashImage[1] = boot::kBootJump >> 8;
    return true;
}

std::string ResetWordMessage(bool german)
{
    char word[16], target[16];
    std::snprintf(word, sizeof word, "0x%04X", FirstWord());
    const int t = ResetJumpTarget(FirstWord());
    if (t < 0)
        return MsgFill(german,
                       "The program's first word is {0}, no RJMP (relative jump, 0xCxxx): its reset jump cannot be "
                       "moved aside for the bootloader. Nothing was sent to the chip.",
                       {word});
    std::snprintf(target, sizeof target, "0x%03X", t);
    return MsgFill(german,
                   "The program's first word {0} is an RJMP to word {1}, outside the program's words 0x001 to "
                   "0x17D (word 0 leads to the bootloader, 0x17E up are its part of the flash): after the upload "
                   "it would not start. Nothing was sent to the chip. Let the program start with a jump to its "
                   "own code (as avr-gcc's vector table does).",
                   {word, target});
}

std::uint16_t ResetSlot()
{
    return static_cast<std::uint16_t>(FlashImage[boot::kSlotByte] +
                                      256 * FlashImage[boot::kSlotByte + 1]);
}

bool EnterBootloader()
{
    ClearBuffer();
    SetRts(0);
    Delay(400);
    SetTxd(1);
    Delay(10);
    SetRts(1);
    SetDtr(1);
    Delay(100);
    SetTxd(0);
    return ReadByte() == boot::kGreeting;
}

PageAnswer BootWritePage(int p)
{
    const int a = boot::kPageBytes * p;
    PageAnswer answer;
    SendByte(boot::kPageCommand);
    Delay(10);
    SendByte(a / 256);
    Delay(10);
    SendByte(a % 256);
    Delay(20);
    for (int w = 0; w < 16; ++w) {
        SendByte(FlashImage[a + 2 * w]);
        Delay(5);
        SendByte(FlashImage[a + 2 * w + 1]);
        Delay(5);
        // The bootloader echoes each byte.
        if (!Expect(answer, 2 * w, FlashImage[a + 2 * w])) return answer;
        if (!Expect(answer, 2 * w + 1, FlashImage[a + 2 * w + 1])) return answer;
        Delay(10);
    }
    Delay(20);
    Expect(answer, -1, boot::kPageWritten);
    return answer;
}

std::string DescribePageAnswer(int page, const PageAnswer& answer)
{
    std::string text = "page " + std::to_string(page) + ": ";
    const std::string got = Shown(answer.got) + (answer.got < 0 ? " within the read time-out" : "");
    if (answer.byte >= 0)
        return text + "the echo of data byte " + std::to_string(answer.byte) + " (" +
               Shown(answer.expected) + " sent) was " + got;
    text += "the page status was " + got;
    if (answer.got == boot::kPageRefused) text += " (refused)";
    if (answer.got == boot::kPageNotWritten) text += " (not written: is SELFPRGEN programmed?)";
    return text + " instead of " + Shown(boot::kPageWritten) + " (written)";
}

std::string UploadRefusedText(std::uint16_t highest, bool german)
{
    char end[8], slot[8];
    std::snprintf(end, sizeof end, "0x%03X", highest);
    std::snprintf(slot, sizeof slot, "0x%03X", boot::kSlotByte);
    return MsgFillIn(german,
                     "The program reaches address {0} and so into the bootloader's area (from {1}: the jump to the "
                     "program, from 0x300 the bootloader itself). It cannot run like that; nothing was sent to the "
                     "chip. The program must end below {1}.",
                     {end, slot});
}

std::string UploadRefusal(bool german)
{
    if (HighestAddress >= kChipFlashBytes)
        return MsgFill(german,
                       "The program holds data up to address {0}, beyond the ATtiny13's flash (1 KB, 0x0000 to "
                       "0x03FF): it is made for a larger chip. Nothing was sent to the chip. Build it for the "
                       "ATtiny13 (korvaisp programs the larger chips).",
                       {CliHex4(HighestAddress)});
    if (HighestAddress >= boot::kSlotByte) return UploadRefusedText(HighestAddress, german);
    if (!ResetWordIsJump()) return ResetWordMessage(german);
    return "";
}

std::string DescribePageAnswerGerman(int page, const PageAnswer& answer)
{
    std::string text = "Seite " + std::to_string(page) + ": ";
    const std::string got = answer.got < 0 ? "nichts (Zeit abgelaufen)" : Shown(answer.got);
    if (answer.byte >= 0)
        return text + "das Echo von Datenbyte " + std::to_string(answer.byte) + " (" +
               Shown(answer.expected) + " gesendet) war " + got;
    text += "der Seitenstatus war " + got;
    if (answer.got == boot::kPageRefused) text += " (abgelehnt)";
    if (answer.got == boot::kPageNotWritten) text += " (nicht geschrieben: ist SELFPRGEN programmiert?)";
    return text + " statt " + Shown(boot::kPageWritten) + " (geschrieben)";
}

PagePlan PlanPages(std::uint16_t highest)
{
    PagePlan plan;
    plan.last = std::min(highest / 32 + (highest % 32 != 0 ? 1 : 0), boot::kLastPage);
    // Too long only when the last byte lies beyond page 23: a program that
    // ends in page 23 (0x2E1 to 0x2FF) is sent whole.
    plan.tooLong = highest / boot::kPageBytes > boot::kLastPage;
    return plan;
}

namespace {

// The program's own checks before anything is sent: a byte in the reset
// slot or the bootloader's pages, or a first word that is not a relative
// jump (any other word would become a wrong instruction in the reset slot
// and the program would never start). True when refused: told, and the
// board powered as an upload would leave it.
bool RefusedBeforeSending(SequenceUi& ui, UploadResult& result)
{
    const std::string why = UploadRefusal(ui.German());
    if (why.empty()) return false;
    result.refused = true;
    ui.ShowMessage(why);
    ui.SetStatus(kUploadFault);
    SetRts(1);
    SetDtr(0);
    return true;
}

// Pages 0..f, then the page that holds the reset slot, then the run
// command. A wrong or missing answer ends the upload at once: no further
// frame, no run.
UploadResult SendPages(SequenceUi& ui)
{
    const PagePlan plan = PlanPages(HighestAddress);
    if (plan.tooLong) ui.ShowMessage(kUploadTooLong);
    ui.SetMax(plan.last + 1);
    for (int i = 0; i <= plan.last + 1; ++i) {
        const int p = i <= plan.last ? i : boot::kLastPage;
        const PageAnswer answer = BootWritePage(p);
        if (!answer.ok || ComFault()) {
            ui.SetPosition(0);
            ui.SetStatus(kUploadFault);
            SetDtr(0);
            return {p, answer};
        }
        if (i <= plan.last) ui.SetPosition(p + 1);
        Sleep(10);
        Delay(10);
    }

    SendByte(boot::kRunCommand);
    Sleep(500);
    Delay(100);
    ui.SetPosition(0);
    ui.SetStatus(ComFault() ? kUploadFault : kUploadOk);
    SetDtr(0);
    return {};
}

}  // namespace

UploadResult UploadSequence(SequenceUi& ui, ListingBox* listing, const UploadHooks& hooks)
{
    UploadResult result;
    ClearComFault();
    SetRts(0);
    SetDtr(0);
    SetTxd(0);
    if (hooks.untickLineBoxes) hooks.untickLineBoxes();
    ui.SetStatus(kUploadStart);

    const std::optional<std::string> file =
        hooks.chooseFile ? hooks.chooseFile() : std::optional<std::string>();
    const bool chosen = file && !file->empty();
    const bool loaded = chosen && LoadProgram(ui, listing, *file);
    ui.ProcessMessages();
    if (!loaded) {
        // Nothing to send: power the board as an upload would leave it.
        if (chosen) ui.SetStatus(kUploadFault);
        SetRts(1);
        SetDtr(0);
        return result;
    }
    if (RefusedBeforeSending(ui, result)) return result;
    RelocateResetJump();  // checked just before
    if (!EnterBootloader()) {
        result.noGreeting = true;
        ui.SetStatus(kUploadFault);
        SetDtr(0);
        return result;
    }
    return SendPages(ui);
}

UploadResult UploadSequence(SequenceUi& ui, ListingBox* listing,
                            const std::optional<std::string>& file)
{
    UploadHooks hooks;
    hooks.chooseFile = [&file] { return file; };
    return UploadSequence(ui, listing, hooks);
}
