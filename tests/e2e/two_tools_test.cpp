// Both tools on one virtual board (one state file): the one that comes
// second is told at once that the other holds the port, its board window
// says so and leaves the board alone, and "Neuer Chip" there never writes
// the chip the other one works on.
#include "board/state_file.h"
#include "board/window/attach_board_window.h"
#include "board/window/board_window.h"
#include "testbench/ui/form.h"
#include "tests/e2e/board_session.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>

#include <fstream>
#include <sstream>

namespace {

class TestForm : public TForm1 {
public:
    void ShowMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Answers every message box that opens while it lives, keeping its text.
class BoxCatcher {
public:
    BoxCatcher()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        timer_.start();
    }
    QStringList texts;

private:
    QTimer timer_;
};

class TwoTools : public BoardSession {
protected:
    void SetUp() override
    {
        BoardSession::SetUp();
        std::filesystem::copy_file(KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex", "VTQT417.hex");
        state = (std::filesystem::current_path() / "chip.txt").string();
        std::string error;
        ASSERT_TRUE(board->UseStateFile(state, error)) << error;
        ASSERT_TRUE(other.UseStateFile(state, error)) << error;
        otherPort = other.Attach(error);   // korvaisp (or a command line) holds the board
        ASSERT_NE(otherPort, 0) << error;
        other.GetChip().Memory().flash[7] = 0x42;   // what it has written so far
        other.GetChip().onChange();
    }
    void TearDown() override
    {
        if (otherPort) other.Detach(otherPort);
        BoardSession::TearDown();
    }
    std::string state;
    VirtualBoard other{clock};
    int otherPort = 0;
};

}  // namespace

TEST_F(TwoTools, TheSecondToolIsToldAtOnceThatTheOtherHoldsThePort)
{
    const double start = clock.NowMs();
    TestForm form;
    QCoreApplication::processEvents();   // the start's message comes once the window is up
    EXPECT_EQ(clock.NowMs(), start);     // at once: no wait for an answer
    ASSERT_EQ(form.messages.size(), 1) << form.messages.join("|").toStdString();
    EXPECT_TRUE(form.messages[0].startsWith(QString::fromUtf8(
        "Der Port ist in einem anderen Programm ge\u00f6ffnet (dem anderen Werkzeug oder einer Kommandozeile am "
        "selben Board); es wurde nichts zum Board gesendet.")))
        << form.messages[0].toStdString();
    EXPECT_TRUE(form.messages[0].contains("COM1: virtual"));

    // A step tried anyway names the same cause, not a missing adapter, and
    // tries no power cycles and ISP paces on the closed port (8 s before):
    // only the installation's closing waits remain.
    form.ProgramHexClick();
    EXPECT_LE(clock.NowMs() - start, 1500);
    ASSERT_EQ(form.messages.size(), 2);
    EXPECT_TRUE(form.messages[1].contains("in einem anderen Programm"));
    EXPECT_FALSE(form.messages[1].contains("eingesteckt"));
    EXPECT_EQ(other.GetChip().Memory().flash[7], 0x42);

    // The Interface tab: no answer, and the cause is the port, not the firmware.
    form.TabControl1->setCurrentIndex(TForm1::TabInterface);
    form.Timer2Timer();
    EXPECT_EQ(form.Edit2->text(), " keine Antwort");
    EXPECT_TRUE(form.InterfaceNote->text().contains("in einem anderen Programm")) << form.InterfaceNote->text().toStdString();
    EXPECT_FALSE(form.InterfaceNote->text().contains("Test-Firmware"));

    // Once the other lets go, choosing the port again opens the board.
    other.Detach(otherPort);
    otherPort = 0;
    form.ComClick(1);
    EXPECT_TRUE(ComOpen());
    EXPECT_EQ(board->GetChip().Memory().flash[7], 0x42);   // its chip, read again
}

TEST_F(TwoTools, TheBoardWindowSaysSoAndNewChipLeavesTheOthersChip)
{
    TestForm form;
    BoardWindow* window = AttachBoardWindow(&form, *board);
    window->Refresh();
    EXPECT_FALSE(window->Elsewhere->isHidden());
    EXPECT_TRUE(window->Elsewhere->text().contains("Ein anderes Programm"));
    EXPECT_FALSE(window->JumperBox->isEnabled());   // not this board's jumper now
    EXPECT_FALSE(window->Unplug->isEnabled());

    const std::string before = FileText(state);
    BoxCatcher boxes;
    form.findChild<QAction*>("NeuerChip")->trigger();
    EXPECT_EQ(FileText(state), before);   // the lock held: nothing written
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("Es wurde kein neuer Chip eingesetzt"));

    // The other program's run goes on and ends with its chip intact.
    ChipMemory kept;
    std::string error;
    ASSERT_EQ(LoadState(state, kept, error), StateLoad::Loaded) << error;
    EXPECT_EQ(kept.flash[7], 0x42);

    // Free again: the window's controls are the board's, "Neuer Chip" works.
    other.Detach(otherPort);
    otherPort = 0;
    form.ComClick(1);
    window->Refresh();
    EXPECT_TRUE(window->Elsewhere->isHidden());
    EXPECT_TRUE(window->JumperBox->isEnabled());
    form.findChild<QAction*>("NeuerChip")->trigger();
    ASSERT_EQ(LoadState(state, kept, error), StateLoad::Loaded) << error;
    EXPECT_EQ(kept, ChipMemory{});
    EXPECT_EQ(boxes.texts.size(), 1);
}
