#include "testbench/core/upload.h"

#include "serial/serial_line.h"

#include <algorithm>
#include <array>

namespace {

// Loads the chosen file and lists it; a file that is not loaded is named
// in a message box and changes nothing.
bool LoadProgram(SequenceUi& ui, ListingBox* listing, const std::string& file)
{
    return LoadHexOrTell(ui, file, listing, "Es wurde nichts zum Chip gesendet.");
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

void BootWritePage(int p)
{
    const int a = boot::kPageBytes * p;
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
        ReadByte();  // consumed, not examined
        ReadByte();
        Delay(10);
    }
    Delay(20);
    ReadByte();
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

void UploadSequence(SequenceUi& ui, ListingBox* listing, const UploadHooks& hooks)
{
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
        return;
    }

    RelocateResetJump();
    if (!EnterBootloader()) {
        ui.SetStatus(kUploadFault);
        SetDtr(0);
        return;
    }

    const PagePlan plan = PlanPages(HighestAddress);
    if (plan.tooLong) ui.ShowMessage(kUploadTooLong);
    ui.SetMax(plan.last + 1);
    for (int p = 0; p <= plan.last; ++p) {
        BootWritePage(p);
        ui.SetPosition(p + 1);
        Sleep(10);
        Delay(10);
    }
    BootWritePage(boot::kLastPage);  // the page that holds the reset slot
    Sleep(10);
    Delay(10);

    SendByte(boot::kRunCommand);
    Sleep(500);
    Delay(100);
    ui.SetPosition(0);
    ui.SetStatus(ComFault() ? kUploadFault : kUploadOk);
    SetDtr(0);
}

void UploadSequence(SequenceUi& ui, ListingBox* listing, const std::optional<std::string>& file)
{
    UploadHooks hooks;
    hooks.chooseFile = [&file] { return file; };
    UploadSequence(ui, listing, hooks);
}
