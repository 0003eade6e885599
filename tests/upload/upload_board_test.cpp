// The upload end to end on the virtual board: its bootloader takes the
// frames into the chip's flash and starts the program.
#include "testbench/core/upload.h"

#include "board/board_port.h"
#include "board/running_chip.h"
#include "isp/flash_image.h"
#include "serial/serial_line.h"
#include "tests/support/recording_port.h"
#include "tests/support/row_scope.h"
#include "tests/support/virtual_board_fixture.h"
#include "tests/upload/boot_stub.h"
#include "tests/support/no_real_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// korvatest as it stands after start, on a board whose chip holds the
// installed bootloader (examples/bootloader/VTQT417.hex, executed; fuses
// 0x79/0xEB) with RES open.
class UploadOnBoard : public ::testing::Test, protected VirtualBoardFixture<> {
protected:
    void SetUp() override
    {
        // Every port name is the virtual board, and a real device is refused
        // even where the environment says otherwise.
        UseTestEnvironment();
        RefuseRealDevices();
        NewBoard();  // a table row sets up again: the old port goes first
        TimeInit();
        ASSERT_EQ(Open("COM1:38400,N,8,1", 300), 1) << ComLastError();
        ClearComFault();
        ChipMemory& m = board->GetChip().Memory();
        m.fuseLow = 0x79;
        m.fuseHigh = 0xEB;
        // The kit's bootloader file, as the installation writes it.
        ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/bootloader/VTQT417.hex", nullptr).ok);
        std::copy(FlashImage, FlashImage + 0x400, m.flash.begin());
        bootArea.assign(m.flash.begin() + 0x300, m.flash.end());
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        SetDtr(1);
        Delay(1000);
        board->GetTrace().Clear();
    }
    void TearDown() override { Close(); }
    using Row = RowScope<UploadOnBoard>;
    friend Row;
    const ChipMemory& Memory() { return board->GetChip().Memory(); }
    std::string Chip() { return board->GetTrace().Text(TraceKind::Chip); }
    std::string Faults() { return board->GetTrace().Text(TraceKind::Fault); }

    // The board's bytes from the first page command to the frame's status
    // byte, as "sent C9 +10 sent 00 ... read 6F" with the ms between them.
    std::string FirstFrame()
    {
        std::string out;
        double last = -1;
        for (const TraceEvent& e : board->GetTrace().Events()) {
            if (e.kind != TraceKind::Byte) continue;
            const std::string what = e.text.substr(0, e.text.find(" @"));
            if (last < 0 && what != "sent C9") continue;
            if (last >= 0) {
                const std::string gap = FormatMs(e.Ms() - last);
                if (gap != "0") out += " +" + gap;
                out += " ";
            }
            out += what;
            last = e.Ms();
            if (what == "read 6F") break;
        }
        return out;
    }

    std::vector<std::uint8_t> bootArea;
    UploadRecorder ui;
};

std::string Hex(int v) { return ByteToHex(v); }

TEST_F(UploadOnBoard, ExamplesGoIntoFlashAndRun)
{
    for (const char* name : {"blink", "pwm", "echo"}) {
        SCOPED_TRACE(name);
        const Row fresh(*this);
        const std::string file = std::string(KORVA_EXAMPLES_DIR) + "/" + name + "/" + name + ".hex";
        ASSERT_TRUE(LoadHexFile(file, nullptr).ok);
        const int first = FlashImage[0] + 256 * FlashImage[1];
        ui = UploadRecorder();

        UploadSequence(ui, nullptr, file);
        board->CatchUp();

        EXPECT_EQ(ui.statuses, (std::vector<std::string>{" ", "   ok"}));
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ui.positions.empty() ? -1 : ui.positions.back(), 0);
        EXPECT_EQ(Faults(), "");
        const auto& flash = Memory().flash;
        EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + 0x300, FlashImage));
        EXPECT_EQ(flash[0] + 256 * flash[1], 0xC17F);
        EXPECT_EQ(flash[0x2FC] + 256 * flash[0x2FD], (first + 0x0E82) % 0x10000);
        EXPECT_TRUE(std::equal(bootArea.begin(), bootArea.end(), flash.begin() + 0x300));
        EXPECT_TRUE(board->Rts());
        EXPECT_FALSE(board->Dtr());
        EXPECT_FALSE(board->Break());
        // The run command starts the program through the reset slot, and so
        // does every later start without the break.
        ASSERT_NE(board->Runner(), nullptr);
        EXPECT_LT(board->Runner()->Pc(), 0x300);   // the program's code, not the bootloader's
        SetRts(0);
        Delay(400);
        SetRts(1);
        Delay(100);
        board->CatchUp();
        EXPECT_NE(board->Runner()->What(), ChipRun::Off);
        EXPECT_LT(board->Runner()->Pc(), 0x300);
    }
}

TEST_F(UploadOnBoard, FramePacingOnTheBoardsSide)
{
    UploadSequence(ui, nullptr, std::string(KORVA_EXAMPLES_DIR) + "/blink/blink.hex");

    // Each word's echo is in when its two reads come; the page is written
    // (4.5 ms) well before the status read.
    std::string expected = "sent C9 +10 sent 00 +10 sent 00 +20";
    for (int w = 0; w < 16; ++w) {
        const std::string lo = Hex(FlashImage[2 * w]), hi = Hex(FlashImage[2 * w + 1]);
        expected += " sent " + lo + " +5 sent " + hi + " +5 read " + lo + " read " + hi;
        expected += w < 15 ? " +10" : " +30";
    }
    expected += " read 6F";
    const std::string frame = FirstFrame();
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(frame.substr(0, 54), "sent C9 +10 sent 00 +10 sent 00 +20 sent 7F +5 sent C1");
    EXPECT_EQ(Faults(), "");
}

// The bootloader's page status ends the upload at the first page that was
// not written: no further frame, no run command, "  Fehler".
TEST_F(UploadOnBoard, APageNotWrittenEndsTheUploadAtOnce)
{
    board->GetChip().Memory().fuseHigh = 0xFF;  // SELFPRGEN unprogrammed: 'e'
    const std::vector<std::uint8_t> before(Memory().flash.begin(), Memory().flash.end());

    const UploadResult result =
        UploadSequence(ui, nullptr, std::string(KORVA_EXAMPLES_DIR) + "/blink/blink.hex");
    board->CatchUp();

    EXPECT_EQ(ui.statuses, (std::vector<std::string>{" ", "  Fehler"}));
    EXPECT_EQ(result.failedPage, 0);
    EXPECT_FALSE(result.answer.ok);
    EXPECT_EQ(result.answer.byte, -1);
    EXPECT_EQ(result.answer.got, 'e');
    EXPECT_EQ(DescribePageAnswer(result.failedPage, result.answer),
              "page 0: the page status was 'e' (0x65) (not written: is SELFPRGEN programmed?) "
              "instead of 'o' (0x6F) (written)");
    const std::string bytes = board->GetTrace().Text(TraceKind::Byte);
    std::size_t frames = 0;
    for (std::size_t at = bytes.find("sent C9"); at != std::string::npos; at = bytes.find("sent C9", at + 1))
        ++frames;
    EXPECT_EQ(frames, 1u);
    EXPECT_EQ(bytes.find("sent CB"), std::string::npos);  // no run command
    EXPECT_EQ(std::vector<std::uint8_t>(Memory().flash.begin(), Memory().flash.end()), before);
    EXPECT_FALSE(board->Dtr());
}

}  // namespace
