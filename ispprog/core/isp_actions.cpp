#include "ispprog/core/isp_actions.h"

#include "ispprog/core/fuse_presets.h"
#include "isp/isp_link.h"
#include "serial/serial_line.h"

#include <algorithm>
#include <iterator>
#include <vector>

int HighFuse = 0xEB;
int LowFuse = 0x6A;

namespace {

void Send(const int (&bytes)[4])
{
    for (int b : bytes) IspTransfer(b);
}

// Programming Enable up to the echo; true when the chip answered 0x53 and
// the port did not fail on the way.
bool EnterProgramming()
{
    IspTransfer(isp::kProgEnable[0]);
    IspTransfer(isp::kProgEnable[1]);
    IspTransfer(isp::kProgEnable[2]);
    return IspReceived == isp::kProgEnableEcho && !ComFault();
}



}  // namespace

bool LoadImageFile(SequenceUi& ui, ListingBox* listing, const std::string& fileName)
{
    return LoadHexOrTell(ui, fileName, listing, "Es wurde nichts programmiert.");
}

IspOutcome WriteLoadedImage(SequenceUi& ui)
{
    ClearComFault();
    // Supply cycled with the ISP clock low; RES is held at GND by the user.
    SetTxd(0);
    SetRts(0);
    Delay(100);
    SetRts(1);
    Delay(150);

    const bool answered = EnterProgramming();
    ui.SetStatus(answered ? status::kProgramOk : status::kProgramFail);
    ui.ProcessMessages();
    if (answered) {
        IspTransfer(isp::kProgEnable[3]);
        Delay(10);
        Send(isp::kChipErase);
        Delay(10);
        Sleep(100);
        IspWriteFlash(FlashImage, kFlashImageSize, HighestAddress, ui, false);
    }

    SetTxd(0);
    SetDtr(0);
    SetRts(0);
    Sleep(500);
    ui.SetPosition(0);
    Delay(500);
    SetRts(1);

    if (ComFault()) {
        if (answered) ui.SetStatus(status::kProgramFail);
        return IspOutcome::PortFailed;
    }
    return answered ? IspOutcome::Done : IspOutcome::NoAnswer;
}

IspOutcome RunProgramHex(SequenceUi& ui, ListingBox* listing, const std::string& fileName)
{
    if (fileName.empty()) return IspOutcome::Cancelled;
    if (!LoadImageFile(ui, listing, fileName)) return IspOutcome::FileRefused;
    ui.ProcessMessages();
    return WriteLoadedImage(ui);
}

IspOutcome RunErase()
{
    ClearComFault();
    SetRts(0);
    Delay(500);
    SetRts(1);
    Delay(150);
    Send(isp::kProgEnable);  // the echo is not examined
    Delay(10);
    Send(isp::kChipErase);
    Delay(10);
    // RTS stays off; the board keeps its supply through DTR.
    SetRts(0);
    SetTxd(0);
    Delay(200);
    return ComFault() ? IspOutcome::PortFailed : IspOutcome::Done;
}

IspOutcome RunFuseProg(SequenceUi& ui, const std::function<std::string()>& presetText)
{
    ui.SetStatus(status::kBlank);
    ui.ProcessMessages();

    const FusePair pair = FusePreset(presetText());
    HighFuse = pair.high;
    LowFuse = pair.low;

    ClearComFault();
    SetRts(1);  // the supply is not switched off first
    Delay(200);

    bool ok = EnterProgramming();
    ui.SetStatus(ok ? status::kFuseOk : status::kFuseFail);
    IspTransfer(isp::kProgEnable[3]);
    Delay(10);
    // Both fuse writes are sent whatever the first echo was.
    if (!IspWriteFuses(HighFuse, LowFuse, false) || ComFault()) {
        ok = false;
        ui.SetStatus(status::kFuseFail);
    }
    Delay(10);

    SetRts(0);
    SetDtr(0);
    Delay(500);
    SetRts(1);

    if (ComFault()) {
        if (ok) ui.SetStatus(status::kFuseFail);
        return IspOutcome::PortFailed;
    }
    return ok ? IspOutcome::Done : IspOutcome::NoAnswer;
}

IspOutcome RunFuseProg(SequenceUi& ui, const std::string& presetText)
{
    return RunFuseProg(ui, [&presetText] { return presetText; });
}
