#include "isp/isp_read.h"

#include "serial/serial_line.h"

#include <cstdio>

namespace {

bool echoed = true;

// The chip shifts each byte back out while the next one is clocked in: a
// chip that stopped answering gives a constant level instead. Through an
// adapter each CTS read is a round trip, so only the data byte is read, and
// the echo once at the end (IspConfirmReads): a chip that loses its step or
// stops answering stays so until it is powered up again, so that last echo
// still shows it. On the PC's own port every echo is read (it costs nothing).
int Instruction(int b1, int b2, int b3, int b4, bool confirm = false)
{
    IspEcho echo;
    const bool check = confirm || !TraitsOf(ComAdapter()).usb;
    const int answer = IspInstruction(b1, b2, b3, b4, &echo, check ? kAnswerAll : kAnswerData);
    if (check && !echo.Of(b1, b2)) echoed = false;
    return answer;
}

}  // namespace

bool IspConfirmReads()
{
    // The last read's data byte has no echo of its own: one more read, of
    // the maker's signature byte (0x1E), shows the chip still answered.
    const int maker = Instruction(isp::kReadSignature, 0x00, 0x00, 0x00, true);
    return echoed && maker == isp::kMakerByte;
}

bool EnterProgrammingForRead()
{
    echoed = true;
    const bool answered = IspEnableEcho([] {
        IspPowerOff();
        Delay(100);
        SetRts(1);
        Delay(150);
    });
    if (!answered) return false;
    IspEnableFinish();
    return true;
}

void LeaveProgramming()
{
    IspPowerOff();
    Delay(100);
    SetRts(1);
}

ReadOutcome IspReadSession(const std::function<void()>& reads)
{
    if (!EnterProgrammingForRead()) {
        LeaveProgramming();
        return ComFault() ? ReadOutcome::PortFailed : ReadOutcome::NoAnswer;
    }
    reads();
    const bool answered = IspConfirmReads();
    LeaveProgramming();
    if (ComFault()) return ReadOutcome::PortFailed;
    return answered ? ReadOutcome::Done : ReadOutcome::StoppedAnswering;
}

std::uint8_t IspReadFlashByte(int address)
{
    const int word = (address >> 1) & (IspPart().FlashWords() - 1);
    const int op = (address & 1) ? isp::kReadHigh : isp::kReadLow;
    return static_cast<std::uint8_t>(Instruction(op, word >> 8, word & 0xFF, 0x00));
}

std::vector<std::uint8_t> IspReadFlash(const std::vector<int>& addresses, ProgressSink& progress)
{
    constexpr int kBlock = 32;
    const int n = static_cast<int>(addresses.size());
    progress.SetMax((n + kBlock - 1) / kBlock);
    std::vector<std::uint8_t> out;
    out.reserve(addresses.size());
    for (int i = 0; i < n; ++i) {
        out.push_back(IspReadFlashByte(addresses[i]));
        if ((i + 1) % kBlock == 0 || i + 1 == n) progress.SetPosition((i + kBlock) / kBlock);
    }
    return out;
}

std::vector<int> ChipFlashAddresses()
{
    const int bytes = IspPart().flashBytes;
    std::vector<int> all(bytes);
    for (int a = 0; a < bytes; ++a) all[a] = a;
    return all;
}

std::vector<std::uint8_t> IspReadWholeFlash(ProgressSink& progress)
{
    return IspReadFlash(ChipFlashAddresses(), progress);
}

std::array<std::uint8_t, 3> IspReadSignature()
{
    std::array<std::uint8_t, 3> sig{};
    for (int i = 0; i < 3; ++i)
        sig[i] = static_cast<std::uint8_t>(Instruction(isp::kReadSignature, 0x00, i, 0x00));
    return sig;
}

const Part* IspIdentifyPart()
{
    const Signature sig = IspReadSignature();
    IspNoteSignature(sig);
    const Part* part = PartBySignature(sig);
    if (part) IspUsePart(*part);
    return part;
}

FuseBytes IspReadFuses()
{
    FuseBytes f;
    f.low = static_cast<std::uint8_t>(
        Instruction(isp::kReadFuseLow[0], isp::kReadFuseLow[1], 0x00, 0x00));
    f.high = static_cast<std::uint8_t>(
        Instruction(isp::kReadFuseHigh[0], isp::kReadFuseHigh[1], 0x00, 0x00));
    if (IspPart().fuseBytes > 2)
        f.extended = static_cast<std::uint8_t>(
            Instruction(isp::kReadFuseExtended[0], isp::kReadFuseExtended[1], 0x00, 0x00));
    return f;
}

std::string IntelHexText(const std::vector<std::uint8_t>& data, int recordBytes)
{
    std::string text;
    const int n = static_cast<int>(data.size());
    for (int at = 0; at < n; at += recordBytes) {
        const int count = at + recordBytes <= n ? recordBytes : n - at;
        int sum = count + (at >> 8) + (at & 0xFF);
        text += ":" + ByteToHex(count) + ByteToHex(at >> 8) + ByteToHex(at) + "00";
        for (int k = 0; k < count; ++k) {
            text += ByteToHex(data[at + k]);
            sum += data[at + k];
        }
        text += ByteToHex(-sum & 0xFF) + "\r\n";
    }
    return text + ":00000001FF\r\n";
}
