#include "ispprog/core/isp_actions.h"

#include "ispprog/core/fuse_presets.h"
#include "isp/isp_link.h"
#include "serial/serial_line.h"

#include <cstdio>

namespace {

// Tells the user when the chip answered only at the slow ISP clock.
void TellSlowClock(SequenceUi& ui, bool answered)
{
    if (!answered || !IspSlowClock()) return;
    // The slow chip's case on the PC's own UART keeps its words.
    ui.ShowMessage(IspPace() == kIspSlowStepMs && ComAdapter() == AdapterKind::Native
                       ? std::string(kSlowClockMessage)
                       : IspSlowPaceMessage("Die Aktion"));
}

}  // namespace

bool LoadImageFile(SequenceUi& ui, ListingBox* listing, const std::string& fileName,
                   HexLoadResult* loaded)
{
    return LoadHexOrTell(ui, fileName, listing, "Es wurde nichts programmiert.", true, loaded);
}

std::string BeyondChipMessage(std::uint16_t highest)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "Das Programm enth\u00e4lt Daten bis Adresse 0x%04X. Geschrieben wurden nur die "
                  "32 Seiten des Chips (bis 0x03FF); der Rest wurde nicht geschrieben.",
                  highest);
    return text;
}

IspOutcome WriteLoadedImage(SequenceUi& ui)
{
    ClearComFault();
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
    const bool beyondChip = HighestAddress >= kChipFlashBytes;
    if (answered) {
        IspEraseChip();
        Sleep(100);
        // A chip that stops answering on the way has not taken the pages.
        if (!IspWriteImage(ui, false)) {
            answered = false;
            ui.SetStatus(status::kProgramFail);
        }
    }

    IspPowerOff();
    Sleep(500);
    ui.SetPosition(0);
    Delay(500);
    SetRts(1);

    if (ComFault()) {
        if (answered) ui.SetStatus(status::kProgramFail);
        return IspOutcome::PortFailed;
    }
    TellSlowClock(ui, answered);
    if (answered && beyondChip) ui.ShowMessage(BeyondChipMessage(HighestAddress));
    return answered ? IspOutcome::Done : IspOutcome::NoAnswer;
}

IspOutcome RunProgramHex(SequenceUi& ui, ListingBox* listing, const std::string& fileName)
{
    if (fileName.empty()) return IspOutcome::Cancelled;
    if (!LoadImageFile(ui, listing, fileName)) return IspOutcome::FileRefused;
    ui.ProcessMessages();
    return WriteLoadedImage(ui);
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
    IspEraseChip();  // the window sends everything whatever the echo
    // RTS stays off; the board keeps its supply through DTR.
    SetRts(0);
    SetTxd(0);
    Delay(200);
    if (ComFault()) return IspOutcome::PortFailed;
    TellSlowClock(ui, answered);
    return answered ? IspOutcome::Done : IspOutcome::NoAnswer;
}

IspOutcome RunFuseProg(SequenceUi& ui, const std::function<std::string()>& presetText)
{
    ui.SetStatus(status::kBlank);
    ui.ProcessMessages();

    const FusePair pair = FusePreset(presetText());
    HighFuse = pair.high;
    LowFuse = pair.low;

    ClearComFault();
    bool ok = IspEnableEcho([] {
        SetRts(1);  // the supply is not switched off first
        Delay(200);
    });
    const bool answered = ok;
    ui.SetStatus(ok ? status::kFuseOk : status::kFuseFail);
    IspEnableFinish();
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
    TellSlowClock(ui, answered);
    return ok ? IspOutcome::Done : IspOutcome::NoAnswer;
}

IspOutcome RunFuseProg(SequenceUi& ui, const std::string& presetText)
{
    return RunFuseProg(ui, [&presetText] { return presetText; });
}
