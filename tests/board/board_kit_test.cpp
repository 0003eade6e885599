// The kit's whole path on the virtual board with korvatest's own
// sequences: the bootloader file and fuses by ISP, RES opened, the
// calibration stream, a program uploaded through the bootloader, and the
// firmware answering a board command.
#include "board/running_chip.h"
#include "serial_fixture.h"
#include "testbench/core/install.h"
#include "testbench/core/upload.h"

namespace {

class StatusUi : public SilentUi {
public:
    void SetStatus(const std::string& text) override { status = text; }
    void ShowMessage(const std::string& text) override { messages += text + ";"; }
    std::string status;
    std::string messages;
};

TEST_F(SerialTest, InstallCalibrateUploadAndRun)
{
    Fuses(0x6A, 0xFF);   // a fresh chip
    auto side = std::make_unique<RunningChip>(*board);
    RunningChip& chip = *side;
    board->SetProgramSide(std::move(side));
    StatusUi ui;
    SetRts(1);
    SetDtr(1);
    ::InstallBootloader(ui, KORVA_EXAMPLES_DIR "/bootloader/VTQT417.hex");
    EXPECT_EQ(ui.status, "   ok");
    EXPECT_EQ(Memory().fuseLow, 0x79);
    EXPECT_EQ(Memory().fuseHigh, 0xEB);

    board->SetResetJumper(ResetJumper::Open);
    Delay(100);
    CalibrateOscillator(ui);
    board->CatchUp();
    EXPECT_EQ(Memory().eeprom[63], 0x4A) << ChipTrace() << Faults();

    UploadSequence(ui, nullptr, std::string(KORVA_EXAMPLES_DIR "/blink/blink.hex"));
    EXPECT_EQ(ui.status, "   ok");
    EXPECT_EQ(ui.messages, "");
    for (int i = 0; i < 0x300; ++i) ASSERT_EQ(Memory().flash[i], FlashImage[i]) << i;
    EXPECT_EQ(Memory().flash[1] << 8 | Memory().flash[0], 0xC17F);

    // The bootloader's code wrote the pages and kept the calibration.
    const std::string trace = ChipTrace();
    for (const char* step : {"eeprom 3F := 4A", "spm page 0 (address 0000) written", "spm page 23 (address 02E0) written"})
        EXPECT_NE(trace.find(step), std::string::npos) << step;
    EXPECT_EQ(trace.find("spm page 24"), std::string::npos);
    // blink runs from the reset slot: PB0 changes every 500 ms.
    Delay(100);
    board->CatchUp();
    const int before = chip.PinLevels() & 1;
    EXPECT_EQ(chip.What(), ChipRun::Running);
    EXPECT_LT(chip.Pc(), 0x300);
    Delay(500);
    board->CatchUp();
    EXPECT_NE(chip.PinLevels() & 1, before);
    EXPECT_EQ(Faults(), "");
}

}  // namespace
