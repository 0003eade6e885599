#include "testbench/core/upload.h"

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
    return LoadHexOrTell(ui, file, listing, "Nothing was sent to the chip.", true);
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

void RelocateResetJump()
{
    const unsigned w = FlashImage[0] + 256u * FlashImage[1];
    const unsigned t = (w - 0xC000u + 1) % 0x10000u;  // the RJMP's target word
    FlashImage[boot::kSlotByte] = static_cast<std::uint8_t>((t + 0x81) % 256);
    FlashImage[boot::kSlotByte + 1] =
        static_cast<std::uint8_t>((((t + 0x0E81) % 0x10000) / 256 + 0xC0) % 256);
    FlashImage[0] = boot::kBootJump & 0xFF;
    FlashImage[1] = boot::kBootJump >> 8;
}

bool ResetWordIsJump()
{
    return (FlashImage[1] & 0xF0) == 0xC0;
}

std::string ResetWordMessage(bool german)
{
    char word[8];
    std::snprintf(word, sizeof word, "0x%04X", FlashImage[0] + 256 * FlashImage[1]);
    return MsgFillIn(german,
                     "The program's first word is {0}, no RJMP (relative jump, 0xCxxx): the reset jump cannot be "
                     "moved to the bootloader. Nothing was sent to the chip.",
                     {word});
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
    plan.last = highest / 32 + (highest % 32 != 0 ? 1 : 0);
    if (plan.last > boot::kLastPage) {
        plan.last = boot::kLastPage;
        plan.tooLong = true;
    }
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
    std::string why;
    if (HighestAddress >= boot::kSlotByte)
        why = UploadRefusedText(HighestAddress, ui.German());
    else if (!ResetWordIsJump())
        why = ResetWordMessage(ui.German());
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
    RelocateResetJump();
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
