// The kit's whole path on the virtual board with korvatest's own
// sequences: the bootloader file and fuses by ISP, RES opened, the
// calibration stream, a program uploaded through the bootloader, and the
// firmware answering a board command.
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
    EXPECT_EQ(Memory().eeprom[63], 0x4A);

    UploadSequence(ui, nullptr, std::string(KORVA_EXAMPLES_DIR "/blink/blink.hex"));
    EXPECT_EQ(ui.status, "   ok");
    EXPECT_EQ(ui.messages, "");
    for (int i = 0; i < 0x300; ++i) ASSERT_EQ(Memory().flash[i], FlashImage[i]) << i;
    EXPECT_EQ(Memory().flash[1] << 8 | Memory().flash[0], 0xC17F);

    SendByte(0x20);
    EXPECT_EQ(ReadByte(), 0x00);   // DTR off after the upload, nothing else high
    EXPECT_EQ(Faults(), "");
    const std::string chip = ChipTrace();
    for (const char* step : {"calibration: 20 spaces of 0.234 ms, OSCCAL 4A kept in EEPROM 3F", "boot greeting 69",
                             "boot page 0 (address 0000) written", "boot page 23 (address 02E0) written",
                             "boot run: jump to 0x17E", "run firmware", "firmware PINB 00"})
        EXPECT_NE(chip.find(step), std::string::npos) << step;
}

}  // namespace
