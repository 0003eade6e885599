// korvaisp's buttons on the virtual board: the chip ends up holding what
// the window says it wrote.
#include "isp/flash_image.h"
#include "ispprog/core/isp_actions.h"
#include "ispprog/ui/tform1.h"
#include "tests/e2e/board_session.h"
#include "tests/support/board_part.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabBar>

namespace {

class KorvaispOnBoard : public BoardSession {
protected:
    void SetUp() override
    {
        BoardSession::SetUp();
        form = std::make_unique<TForm1>();
        form->showMessage = [this](const QString& text) { messages << text; };
    }
    void TearDown() override
    {
        form.reset();
        BoardSession::TearDown();
    }
    std::unique_ptr<TForm1> form;
    QStringList messages;
};

TEST_F(KorvaispOnBoard, ProgramsAFullKilobyteWithoutAFault)
{
    const std::string file = WriteImage("full.hex", 1024);
    form->chooseFile = [&] { return QString::fromStdString(file); };
    int maximum = 0;
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged,
                     [&](int) { maximum = std::max(maximum, form->ProgressBar1->maximum()); });
    form->ProgramHexClick();

    EXPECT_EQ(form->Edit1->text(), "  ok  ");
    EXPECT_EQ(maximum, 32);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    const auto& flash = board->GetChip().Memory().flash;
    for (int a = 0; a < 1024; ++a) ASSERT_EQ(flash[a], ImageByte(a)) << "address " << a;
    EXPECT_TRUE(board->Rts());
    EXPECT_FALSE(board->Dtr());
    EXPECT_FALSE(board->Break());
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
    EXPECT_TRUE(messages.isEmpty());
}

// Programming erases korvatest's bootloader: the window asks first, and
// "Nein" leaves the chip as it was. A chip without it, or the bootloader's
// own file, is programmed without a question.
TEST_F(KorvaispOnBoard, ProgrammingOverTheBootloaderAsksFirst)
{
    const std::string boot = KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex";
    const std::string small = WriteImage("small.hex", 40);
    const struct {
        const char* name;
        bool bootloader;       // the chip holds it beforehand
        std::string file;
        bool yes;              // the answer given
        bool asked, written;
    } rows[] = {
        {"bootloader, Nein", true, small, false, true, false},
        {"bootloader, Ja", true, small, true, true, true},
        {"fresh chip", false, small, false, false, true},
        {"the bootloader's own file", true, boot, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        form.reset();
        NewBoard();
        messages.clear();
        form = std::make_unique<TForm1>();
        form->showMessage = [this](const QString& text) { messages << text; };
        QStringList questions;
        form->askQuestion = [&](const QString& text) {
            questions << text;
            return row.yes;
        };
        auto& flash = board->GetChip().Memory().flash;
        if (row.bootloader) {
            ASSERT_TRUE(LoadHexFile(boot, nullptr).ok);
            std::copy(FlashImage, FlashImage + 1024, flash.begin());
        }
        const std::vector<std::uint8_t> before(flash.begin(), flash.end());
        form->chooseFile = [&] { return QString::fromStdString(row.file); };
        form->ProgramHexClick();

        EXPECT_EQ(questions.size(), row.asked ? 1 : 0);
        if (row.asked) {
            EXPECT_EQ(questions[0].toStdString(), BootloaderEraseQuestion());
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        EXPECT_EQ(form->Edit1->text(), row.written ? "  ok  " : " ");
        if (row.written) {
            for (int a = 0; a < 1024; ++a) ASSERT_EQ(flash[a], FlashImage[a]) << a;
        } else {
            EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.end()), before);
        }
        EXPECT_TRUE(board->Rts());
        EXPECT_FALSE(board->Dtr());
        EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
    }
}

// The jumper pulled off RES an GND once page 1 is written: the chip runs
// and answers no more. The window says it was erased and which pages it holds.
TEST_F(KorvaispOnBoard, JumperPulledDuringThePagesSaysWhatWasWritten)
{
    auto& flash = board->GetChip().Memory().flash;
    std::fill(flash.begin(), flash.end(), 0x5A);  // an old program
    const std::string file = WriteImage("four.hex", 4 * 32);
    form->chooseFile = [&] { return QString::fromStdString(file); };
    clock.onWait = [&] {
        if (board->GetResetJumper() == ResetJumper::Gnd && flash[63] == ImageByte(63))
            board->SetResetJumper(ResetJumper::Open);
    };
    form->ProgramHexClick();
    clock.onWait = nullptr;

    EXPECT_EQ(form->Edit1->text(), " Fehler");
    ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    EXPECT_EQ(messages[0].toStdString(), StoppedWritingMessage(true));
    EXPECT_TRUE(messages[0].contains("das alte Programm ist also weg; vom neuen wurden die Seiten 0 bis 1 "
                                     "geschrieben, der Rest seiner 4 Seiten nicht"))
        << messages[0].toStdString();
    for (int a = 0; a < 1024; ++a) ASSERT_EQ(flash[a], a < 64 ? ImageByte(a) : 0xFF) << "address " << a;
}

// "Programmieren" with a C file: built for the clock the chip's fuses
// select (here "9,6 MHz"), written, and the listing says for which.
TEST_F(KorvaispOnBoard, ACFileIsBuiltForTheChipsClockAndWritten)
{
    form->ComboBox1->setEditText("9,6 MHz");
    form->FuseProgClick();
    ASSERT_EQ(board->GetChip().Memory().fuseLow, 0x7A);
    QFile::copy(QString(KORVANO_SOURCE_DIR) + "/examples/blink/blink.c", "blink.c");
    form->chooseFile = [] { return QString("blink.c"); };
    form->ProgramHexClick();

    EXPECT_EQ(form->Edit1->text(), "  ok  ");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_TRUE(form->Memo2->toPlainText().endsWith(
        QString::fromUtf8("\u00fcbersetzt f\u00fcr den ATtiny13 mit F_CPU = 9600000 Hz")))
        << form->Memo2->toPlainText().toStdString();
    EXPECT_EQ(board->GetChip().Memory().flash[0], 0x09);   // blink's first RJMP
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

TEST_F(KorvaispOnBoard, FusePresetReachesTheChipAndEraseClearsIt)
{
    form->ComboBox1->setEditText("4,8 MHz");
    form->FuseProgClick();
    EXPECT_EQ(form->EditFuse->text(), "   ok");
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x79);
    EXPECT_EQ(board->GetChip().Memory().fuseHigh, 0xEB);

    const std::string file = WriteImage("small.hex", 40);
    form->chooseFile = [&] { return QString::fromStdString(file); };
    form->ProgramHexClick();
    ASSERT_EQ(board->GetChip().Memory().flash[39], ImageByte(39));
    form->ProgramEraseClick();
    for (int a = 0; a < 1024; ++a) ASSERT_EQ(board->GetChip().Memory().flash[a], 0xFF);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

TEST_F(KorvaispOnBoard, JumperOpenMeansNoAnswerAndNothingWritten)
{
    board->SetResetJumper(ResetJumper::Open);
    const std::string file = WriteImage("small.hex", 40);
    form->chooseFile = [&] { return QString::fromStdString(file); };
    form->ProgramHexClick();
    EXPECT_EQ(form->Edit1->text(), " Fehler");
    EXPECT_EQ(board->GetChip().Memory().flash[0], 0xFF);
    form->ComboBox1->setEditText("Default");
    form->FuseProgClick();
    EXPECT_EQ(form->EditFuse->text(), "  Fehler");
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x6A);  // unchanged fresh chip
}

// A failure korvaisp can explain ends in a message box with the likely
// cause and the next step, beside the status field's short text.
TEST_F(KorvaispOnBoard, WithResOpenEachButtonAsksForTheJumper)
{
    board->SetResetJumper(ResetJumper::Open);
    const std::string file = WriteImage("small.hex", 40);
    form->chooseFile = [&] { return QString::fromStdString(file); };
    const struct {
        const char* button;
        void (TForm1::*click)();
    } buttons[] = {
        {"Programmieren", &TForm1::ProgramHexClick},
        {"L\u00f6schen", &TForm1::ProgramEraseClick},
        {"Fuses programmieren", &TForm1::FuseProgClick},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        messages.clear();
        (form.get()->*b.click)();
        ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
        EXPECT_TRUE(messages[0].contains("kein Echo 0x53")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("Steckt der Jumper auf RES an GND?")) << messages[0].toStdString();
    }
    EXPECT_EQ(form->Edit1->text(), " Fehler");  // the status texts stay as they were
    EXPECT_EQ(form->EditFuse->text(), "  Fehler");
    EXPECT_EQ(board->GetChip().Memory().flash[0], 0xFF);
}

TEST_F(KorvaispOnBoard, EraseSaysItErasedAndAPulledAdapterIsNamed)
{
    const std::string file = WriteImage("small.hex", 40);
    form->chooseFile = [&] { return QString::fromStdString(file); };
    form->ProgramHexClick();
    ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    form->ProgramEraseClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString::fromUtf8("Der Chip wurde gel\u00f6scht."));
    EXPECT_EQ(board->GetChip().Memory().flash[0], 0xFF);

    messages.clear();
    board->SetUnplugged(true);
    form->ProgramEraseClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Ist der Adapter noch eingesteckt?")) << messages[0].toStdString();
}

// Started while another program (korvatest, a command line) has the board
// open: told at once that the other holds the port, and a button says the
// same instead of asking for the adapter; nothing reaches the chip.
class KorvaispHeldElsewhere : public BoardSession {};

TEST_F(KorvaispHeldElsewhere, ToldAtOnceAndAgainAtAButton)
{
    const std::string state = (std::filesystem::current_path() / "chip.txt").string();
    std::string error;
    ASSERT_TRUE(board->UseStateFile(state, error)) << error;
    VirtualBoard other(clock);
    ASSERT_TRUE(other.UseStateFile(state, error)) << error;
    const int port = other.Attach(error);
    ASSERT_NE(port, 0) << error;
    {
        QStringList messages;
        const double start = clock.NowMs();
        TForm1 form;
        form.showMessage = [&](const QString& text) { messages << text; };
        QCoreApplication::processEvents();
        EXPECT_EQ(clock.NowMs(), start);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("Der Port ist in einem anderen Programm ge\u00f6ffnet")))
            << messages[0].toStdString();
        form.ProgramEraseClick();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[1].contains("in einem anderen Programm")) << messages[1].toStdString();
        EXPECT_FALSE(messages[1].contains("eingesteckt"));
        EXPECT_EQ(board->GetTrace().Text(TraceKind::Isp), "");
    }
    other.Detach(port);
}

// The window on a virtual ATtiny85, once the board holds one: the board is
// set up before the window opens its port.
class KorvaispOnAttiny85 : public BoardSession {
protected:
    void SetUp() override
    {
        BoardSession::SetUp();
        ASSERT_TRUE(BoardHoldsPart([this]() -> VirtualBoard& { NewBoard(); return *board; }, *PartByName("attiny85")))
            << "KORVANO_BOARD_CHIP=attiny85: the board did not answer with an ATtiny85's signature";
        form = std::make_unique<TForm1>();
        form->showMessage = [this](const QString& text) { messages << text; };
    }
    void TearDown() override
    {
        form.reset();
        BoardSession::TearDown();
    }
    BoardPartScope restore;
    std::unique_ptr<TForm1> form;
    QStringList messages;
};

// A program built for the ATtiny85 (6 KB, above the ATtiny13's flash and
// korvatest's reach) lands whole in the chip; the Fuses tab then names the
// chip and writes a preset its fuses can express.
TEST_F(KorvaispOnAttiny85, ProgramsAProgramBuiltForIt)
{
    form->chooseFile = [] { return QString::fromStdString(Blink85Hex()); };
    int maximum = 0;
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged,
                     [&](int) { maximum = std::max(maximum, form->ProgressBar1->maximum()); });
    form->ProgramHexClick();
    EXPECT_EQ(form->Edit1->text(), "  ok  ");
    EXPECT_EQ(maximum, 96);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    const HexLoadResult built = LoadHexFile(Blink85Hex(), nullptr, true, 8191);
    ASSERT_TRUE(built.ok);
    ASSERT_EQ(HighestAddress, 0x17C9);
    const auto& flash = board->GetChip().Memory().flash;
    ASSERT_GE(flash.size(), 8192u);
    for (const std::uint16_t a : built.stored) ASSERT_EQ(flash[a], FlashImage[a]) << "address " << a;
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");

    form->TabControl1->setCurrentIndex(2);
    EXPECT_EQ(form->Label1->text(), "Taktfrequenz des ATtiny85");
    form->ComboBox1->setEditText("128 kHz");
    form->FuseProgClick();
    EXPECT_EQ(form->EditFuse->text(), "   ok");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

}  // namespace
