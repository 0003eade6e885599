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

// Collects a listing so that a refused file leaves the window's listing
// untouched; replayed into the real box once the load succeeded.
class HeldListing : public ListingBox {
public:
    void Clear() override { lines_.clear(); }
    void Append(const std::string& line) override { lines_.push_back(line); }
    void AddToLast(const std::string& text) override
    {
        if (lines_.empty()) lines_.emplace_back();
        lines_.back() += text;
    }
    int Count() const override { return static_cast<int>(lines_.size()); }

    void CopyTo(ListingBox& box) const
    {
        box.Clear();
        for (const std::string& l : lines_) box.Append(l);
    }

private:
    std::vector<std::string> lines_;
};

std::string DescribeRefusal(const std::string& fileName, const HexLoadResult& r)
{
    std::string text = "Die Datei \"" + fileName + "\" ";
    if (!r.opened) {
        text += "kann nicht geöffnet werden";
        if (!r.error.empty()) text += ": " + r.error;
    } else {
        text += "ist keine gültige HEX-Datei";
        if (r.problemLine > 0) text += " (Zeile " + std::to_string(r.problemLine) + ")";
        if (!r.problem.empty()) text += ": " + r.problem;
    }
    return text + ".\nEs wurde nichts programmiert.";
}

}  // namespace

bool LoadImageFile(SequenceUi& ui, ListingBox* listing, const std::string& fileName)
{
    // A refused file must not leave a half-filled image behind.
    std::vector<std::uint8_t> keptImage(std::begin(FlashImage), std::end(FlashImage));
    const std::uint16_t keptHighest = HighestAddress;

    HeldListing held;
    const HexLoadResult r = LoadHexFile(fileName, &held);
    if (!r.ok) {
        std::copy(keptImage.begin(), keptImage.end(), FlashImage);
        HighestAddress = keptHighest;
        ui.ShowMessage(DescribeRefusal(fileName, r));
        return false;
    }
    if (listing) held.CopyTo(*listing);
    return true;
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
