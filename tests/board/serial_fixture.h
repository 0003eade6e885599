// The board with RES open behind COM1 in korvatest's fixed mode (38400
// baud, 301 ms reads): a chip holding the firmware or the bootloader.
#pragma once

#include "board/running_chip.h"
#include "board_fixture.h"
#include "isp/flash_image.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

class SerialTest : public BoardTest {
public:
    void SetUp() override
    {
        BoardTest::SetUp();
        CloseCom();
        ASSERT_EQ(Open("COM1:38400,N,8,1", 300), 1);
        Fuses(0x79, 0xEB);
    }
    ChipMemory& Memory() { return board->GetChip().Memory(); }
    void Fuses(int low, int high)
    {
        Memory().fuseLow = static_cast<std::uint8_t>(low);
        Memory().fuseHigh = static_cast<std::uint8_t>(high);
    }
    // The kit's interface firmware, written by ISP.
    void InstallProgram() { InstallHex(KORVA_EXAMPLES_DIR "/firmware/firmware.hex"); }
    // The kit's bootloader file, as the installation writes it.
    void InstallBootloaderFile() { InstallHex(KORVA_EXAMPLES_DIR "/bootloader/VTQT417.hex"); }
    void InstallHex(const char* path)
    {
        const HexLoadResult r = LoadHexFile(path, nullptr);
        ASSERT_TRUE(r.ok) << r.error << r.problem;
        ASSERT_LT(HighestAddress, kFlashSize);
        std::copy(FlashImage, FlashImage + kFlashSize, Memory().flash.begin());
    }
    RunningChip& Chip() { return *board->Runner(); }
    // A test program (its HEX file) on a fresh chip of part with the low
    // fuse given and an erased EEPROM, then RES open and the supply on.
    void LoadChipProgram(const char* part, const std::string& hex, int fuseLow)
    {
        board->RequirePart(*PartByName(part));
        const HexLoadResult r = LoadHexFile(hex.c_str(), nullptr);
        ASSERT_TRUE(r.ok) << r.error << r.problem;
        std::copy(FlashImage, FlashImage + HighestAddress + 1, Memory().flash.begin());
        Memory().fuseLow = static_cast<std::uint8_t>(fuseLow);
        Memory().eeprom.fill(0xFF);
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
    }
    // The same, run for ms of board time and caught up.
    void RunChipProgram(const char* part, const std::string& hex, int fuseLow, double ms)
    {
        LoadChipProgram(part, hex, fuseLow);
        Delay(ms);
        board->CatchUp();
    }
    // What a test program reported in its EEPROM.
    int Ee(int at) { return Memory().eeprom[static_cast<std::size_t>(at)]; }
    // The faults but the PC's garbled bytes: a program's output on PB1
    // (timer1's PWM, the USI's DO) reaches RXD too.
    std::string FaultsButGarbledBytes()
    {
        std::string other;
        for (const TraceEvent& e : board->GetTrace().Events())
            if (e.kind == TraceKind::Fault && e.text.find("byte garbled") == std::string::npos) other += e.text + "\n";
        return other;
    }
    // RES open, supply on, past the chip's 64 ms start-up.
    void Run()
    {
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        SetDtr(1);
        Delay(100);
    }
    // The upload's entry: supply off, break on, supply on, break off, greeting.
    int EnterBoot()
    {
        board->SetResetJumper(ResetJumper::Open);
        ClearBuffer();
        SetRts(0);
        Delay(400);
        SetTxd(1);
        Delay(10);
        SetRts(1);
        SetDtr(1);
        Delay(100);
        SetTxd(0);
        return ReadByte();
    }
    // A page frame with the upload's pacing; the 33 bytes read.
    std::vector<int> Frame(int page, const std::array<std::uint8_t, 32>& data)
    {
        const int a = 32 * page;
        std::vector<int> got;
        SendByte(0xC9);
        Delay(10);
        SendByte(a / 256);
        Delay(10);
        SendByte(a % 256);
        Delay(20);
        for (int w = 0; w < 16; ++w) {
            SendByte(data[2 * w]);
            Delay(5);
            SendByte(data[2 * w + 1]);
            Delay(5);
            got.push_back(ReadByte());
            got.push_back(ReadByte());
            Delay(10);
        }
        Delay(20);
        got.push_back(ReadByte());
        return got;
    }
    // Every byte until a read times out.
    std::vector<int> ReadAll()
    {
        std::vector<int> got;
        for (int b = ReadByte(); b >= 0; b = ReadByte()) got.push_back(b);
        return got;
    }
    std::string ChipTrace() { return board->GetTrace().Text(TraceKind::Chip); }
    static std::array<std::uint8_t, 32> Pattern(int seed)
    {
        std::array<std::uint8_t, 32> d{};
        for (int i = 0; i < 32; ++i) d[i] = static_cast<std::uint8_t>(seed + 7 * i);
        return d;
    }
};
