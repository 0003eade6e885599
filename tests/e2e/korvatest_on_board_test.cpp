// korvatest's installation on the virtual board: the bootloader file and
// its fuses by ISP, as a learner runs it from the "Initialisieren" tab.
#include "isp/flash_image.h"
#include "testbench/core/install.h"
#include "testbench/ui/form.h"
#include "tests/e2e/board_session.h"
#include "tests/support/board_part.h"

#include <fstream>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

// Drives korvatest's form against a virtual board by calling its click handlers directly, then
// judges each run from three sides: the status fields, the recorded messages and the chip's
// memory. The fixtures put the bootloader file into the working directory and build the form on
// top of the board session, so the form has to go before the board does. Waits inside a running
// sequence reach the shared clock, and its onWait hook lets a test move the jumper or pull the
// adapter halfway through. Flash contents are compared with the global FlashImage.
class TestForm : public TForm1 {
public:
    // Keeps the text and shows nothing, so a test runs on without anyone closing a box.
    void ShowMessage(const QString& text) override { messages << text; }
    // In the order they came: an empty list means the user was told nothing.
    QStringList messages;
};

class KorvatestOnBoard : public BoardSession {
protected:
    void SetUp() override
    {
        BoardSession::SetUp();
        // copy_file without options throws if the target exists, so this needs a working directory
        // that does not hold the file yet.
        std::filesystem::copy_file(KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex", "VTQT417.hex");
        form = std::make_unique<TestForm>();
    }
    void TearDown() override
    {
        // The form goes first, while the board session it was built on still stands.
        form.reset();
        BoardSession::TearDown();
    }
    // Compares all 1024 bytes with FlashImage. It shows only that chip and image agree, not that
    // the image is the right one, so the installation tests also check FlashImage's first byte.
    bool FlashHoldsImage() const
    {
        const auto& flash = board->GetChip().Memory().flash;
        for (int a = 0; a < 1024; ++a)
            if (flash[a] != FlashImage[a]) return false;
        return true;
    }
    std::unique_ptr<TestForm> form;
};

TEST_F(KorvatestOnBoard, InstallsBootloaderAndFuses)
{
    // The handler returns when the whole installation is over, so the checks can follow directly.
    form->ProgramHexClick();
    EXPECT_EQ(form->Edit4->text(), "   ok");
    // After a finished run the bar is back at 0, while its range stays at 32.
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 32);
    EXPECT_TRUE(FlashHoldsImage());
    // AVR words are stored low byte first: 0x7F, 0xC1 is 0xC17F, an RJMP by 0x17F. From word 0 it
    // lands on word 0 + 1 + 0x17F = 0x180, byte address 0x300.
    EXPECT_EQ(FlashImage[0], 0x7F);  // word 0: the jump to the bootloader
    EXPECT_EQ(FlashImage[1], 0xC1);
    EXPECT_EQ(board->GetChip().Memory().fuseHigh, 0xEB);
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x79);
    // The levels the adapter's lines are left at; an installation that fails for want of an answer
    // must leave RTS and DTR the same way.
    EXPECT_TRUE(board->Rts());
    EXPECT_TRUE(board->Dtr());
    EXPECT_FALSE(board->Break());
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
    EXPECT_TRUE(form->messages.isEmpty());
    EXPECT_EQ(form->LabelBootFile->toolTip().toStdString(),
              "Datei: " + (std::filesystem::current_path() / "VTQT417.hex").string());
}

// Started from the desktop menu, the working directory is the home folder,
// without the file: the installed one is written, and the window says so.
TEST_F(KorvatestOnBoard, InstallsFromTheDataFolderWhenTheWorkingDirectoryHasNone)
{
    const std::filesystem::path data = std::filesystem::current_path() / "installed";
    std::filesystem::create_directories(data);
    // Moved, not copied: the working directory must be without the file, or the search would not
    // get as far as the data folder.
    std::filesystem::rename("VTQT417.hex", data / "VTQT417.hex");
    SetBootloaderDataFolder(data.string());
    form->ProgramHexClick();
    SetBootloaderDataFolder(std::nullopt);

    EXPECT_EQ(form->Edit4->text(), "   ok");
    EXPECT_TRUE(FlashHoldsImage());
    EXPECT_EQ(FlashImage[0], 0x7F);  // the bootloader's jump
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x79);
    // The suffix tells the installed file apart from one in the working directory, whose tool tip
    // is the bare path.
    EXPECT_EQ(form->LabelBootFile->toolTip().toStdString(),
              "Datei: " + (data / "VTQT417.hex").string() + " (installiert)");
    EXPECT_TRUE(form->messages.isEmpty());
}

TEST_F(KorvatestOnBoard, NoBootloaderFileAnywhereSendsNothingAndSaysWhereItLooked)
{
    std::filesystem::remove("VTQT417.hex");
    const std::filesystem::path data = std::filesystem::current_path() / "installed";
    std::filesystem::create_directories(data);
    // The data folder exists but is empty, so both places are searched in vain.
    SetBootloaderDataFolder(data.string());
    form->ProgramHexClick();
    // The folder setting belongs to neither form nor fixture and would outlast this test. It is
    // put back before the ASSERT below, which can leave the test early.
    SetBootloaderDataFolder(std::nullopt);

    EXPECT_EQ(form->Edit4->text(), "  Fehler");
    EXPECT_EQ(form->LabelBootFile->text(), "Datei: VTQT417.hex nicht gefunden");
    ASSERT_EQ(form->messages.size(), 1);
    EXPECT_TRUE(form->messages[0].contains("Installierter Datenordner: " + QString::fromStdString(data.string())));
    // Still erased: the image would have put 0x7F here.
    EXPECT_EQ(board->GetChip().Memory().flash[0], 0xFF);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

TEST_F(KorvatestOnBoard, ChipThatNeverAnswersGetsNothing)
{
    // With RES off GND the chip is not held in reset, and an AVR takes serial programming only in
    // reset.
    board->SetResetJumper(ResetJumper::Open);
    form->ProgramHexClick();
    EXPECT_EQ(form->Edit4->text(), "  Fehler");
    EXPECT_EQ(board->GetChip().Memory().flash[0], 0xFF);
    // The low fuse of a chip that was not programmed; an installation makes it 0x79.
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x6A);
    EXPECT_TRUE(board->Rts());
    EXPECT_TRUE(board->Dtr());
}

TEST_F(KorvatestOnBoard, JumperOpenedBetweenFlashAndFusesShowsTheFailure)
{
    // The user opens the jumper once the flash is written and the supply
    // went off: the fuse step then finds no chip.
    clock.onWait = [this] {
        // Runs at every wait. The last byte, 0x3FF, is compared first, so the full comparison is
        // mostly spared while the flash is incomplete. Once the jumper is open the condition is
        // false, so it is moved only once.
        if (!board->Powered() && board->GetResetJumper() == ResetJumper::Gnd &&
            board->GetChip().Memory().flash[0x3FF] == FlashImage[0x3FF] && FlashHoldsImage())
            board->SetResetJumper(ResetJumper::Open);
    };
    form->ProgramHexClick();
    clock.onWait = nullptr;
    EXPECT_TRUE(FlashHoldsImage());
    EXPECT_EQ(form->Edit4->text(), "  Fehler");
    // Both fuses are as on a fresh chip, not 0x79 and 0xEB: a complete flash alone does not count
    // as "ok".
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x6A);
    EXPECT_EQ(board->GetChip().Memory().fuseHigh, 0xFF);
}

// A failure korvatest can explain ends in a message box with the likely
// cause and the next step, beside the status field's short text.
TEST_F(KorvatestOnBoard, InstallWithResOpenAsksForTheJumper)
{
    board->SetResetJumper(ResetJumper::Open);
    form->ProgramHexClick();
    EXPECT_EQ(form->Edit4->text(), "  Fehler");
    // ASSERT, because messages[0] below needs an entry; the texts are joined into the output if
    // the count is wrong.
    ASSERT_EQ(form->messages.size(), 1) << form->messages.join("|").toStdString();
    EXPECT_TRUE(form->messages[0].contains("kein Echo 0x53")) << form->messages[0].toStdString();
    EXPECT_TRUE(form->messages[0].contains("Steckt der Jumper auf RES an GND?"));
}

// "ok" only when the bootloader greets after the stream: the chip ran and
// took it. Held in reset, or without a bootloader, the window says so.
TEST_F(KorvatestOnBoard, CalibrationIsOkOnlyWhenTheBootloaderGreetsAfterwards)
{
    // The jumper column is the position during calibration, not during the installation before it.
    const struct {
        const char* name;
        bool installed;
        ResetJumper jumper;
        bool ok;
    } rows[] = {
        {"installed, RES open", true, ResetJumper::Open, true},
        {"installed, RES at GND", true, ResetJumper::Gnd, false},
        {"fresh chip, RES open", false, ResetJumper::Open, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The old form must be gone before its board is replaced; the new one is then built on the
        // new board.
        form.reset();
        NewBoard();  // a fresh chip, its EEPROM erased
        form = std::make_unique<TestForm>();
        if (row.installed) {
            form->ProgramHexClick();
            ASSERT_EQ(form->Edit4->text(), "   ok");
        }
        // Only now, since the installation above needs RES at GND.
        board->SetResetJumper(row.jumper);
        form->ButtonKalClick();
        board->CatchUp();
        const auto& m = board->GetChip().Memory();
        if (row.ok) {
            EXPECT_EQ(form->Edit5->text(), "   ok");
            EXPECT_TRUE(form->messages.isEmpty()) << form->messages.join("|").toStdString();
            EXPECT_EQ(m.eeprom[63], 0x4A);  // the bootloader kept what it found
        } else {
            EXPECT_EQ(form->Edit5->text(), "  Fehler");
            ASSERT_EQ(form->messages.size(), 1) << form->messages.join("|").toStdString();
            // The whole text is compared with the function that makes it; the next check pins the
            // hint about the jumper.
            EXPECT_EQ(form->messages[0].toStdString(), CalibrationNotConfirmedMessage());
            EXPECT_TRUE(form->messages[0].contains("Jumper auf RES an GND"));
            EXPECT_EQ(m.eeprom[63], 0xFF);
        }
        EXPECT_TRUE(board->Rts());
        // Unlike after an installation, DTR ends low here, whether or not the calibration
        // succeeded.
        EXPECT_FALSE(board->Dtr());
        EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
    }
}

TEST_F(KorvatestOnBoard, UploadWithoutBootloaderAsksWhetherItIsInstalled)
{
    board->SetResetJumper(ResetJumper::Open);  // a fresh chip: erased flash
    const std::string file = "small.hex";
    std::ofstream(file) << ":04000000FFC000003D\n:00000001FF\n";  // RJMP to itself
    // Stands in for the file dialog. The file name is captured by reference, so it must live until
    // the click has returned.
    form->upload_.chooseFile = [&] { return std::optional<std::string>(file); };
    form->UploadClick();
    EXPECT_EQ(form->Edit6->text(), "  Fehler");
    ASSERT_EQ(form->messages.size(), 1) << form->messages.join("|").toStdString();
    EXPECT_TRUE(form->messages[0].contains(QString::fromUtf8("keine Begr\u00fc\u00dfung 0x69")));
    EXPECT_TRUE(form->messages[0].contains(
        "Ist der Bootloader installiert (Registerkarte \"Initialisieren\", \"Bootloader und Fuses\") "
        "und der Jumper auf RES offen?"))
        << form->messages[0].toStdString();
}

TEST_F(KorvatestOnBoard, PulledAdapterAsksWhetherItIsStillPluggedIn)
{
    clock.onWait = [this] {
        // The image's first byte is 0x7F, so anything but 0xFF here means that writing has begun.
        if (board->GetChip().Memory().flash[0] != 0xFF) board->SetUnplugged(true);  // mid-installation
    };
    form->ProgramHexClick();
    clock.onWait = nullptr;
    EXPECT_EQ(form->Edit4->text(), "  Fehler");
    ASSERT_EQ(form->messages.size(), 1) << form->messages.join("|").toStdString();
    EXPECT_TRUE(form->messages[0].contains("abgerissen")) << form->messages[0].toStdString();
    EXPECT_TRUE(form->messages[0].contains("Ist der Adapter noch eingesteckt?"));
    // The board's reason in German too.
    EXPECT_TRUE(form->messages[0].contains("(virtuelles Board: Adapter abgezogen)")) << form->messages[0].toStdString();
}

// korvatest is for the ATtiny13: on a virtual ATtiny85 the installation
// names the chip and leaves it as it was.
class KorvatestOnAttiny85 : public BoardSession {
protected:
    void SetUp() override
    {
        BoardSession::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown,
        // where resetting the empty form does no harm.
        ASSERT_TRUE(BoardHoldsPart([this]() -> VirtualBoard& { NewBoard(); return *board; }, *PartByName("attiny85")))
            << "KORVANO_BOARD_CHIP=attiny85: the board did not answer with an ATtiny85's signature";
        std::filesystem::copy_file(KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex", "VTQT417.hex");
        form = std::make_unique<TestForm>();
    }
    void TearDown() override
    {
        form.reset();
        BoardSession::TearDown();
    }
    // A member, so it spans the whole test: built before SetUp chooses the part and destroyed
    // after TearDown.
    BoardPartScope restore;
    std::unique_ptr<TestForm> form;
};

TEST_F(KorvatestOnAttiny85, TheInstallationRefusesItByName)
{
    form->ProgramHexClick();
    EXPECT_EQ(form->Edit4->text(), "  Fehler");
    ASSERT_EQ(form->messages.size(), 1);
    EXPECT_TRUE(form->messages[0].contains("Im Sockel steckt ein ATtiny85.")) << form->messages[0].toStdString();
    EXPECT_TRUE(form->messages[0].contains("nichts gel\u00f6scht oder geschrieben")) << form->messages[0].toStdString();
    const auto& flash = board->GetChip().Memory().flash;
    // Goes by the chip's own flash size, as this part has more than the 1024 bytes of an ATtiny13.
    // ASSERT stops at the first changed byte instead of reporting thousands.
    for (std::size_t a = 0; a < flash.size(); ++a) ASSERT_EQ(flash[a], 0xFF) << a;
}

}  // namespace
