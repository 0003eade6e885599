// korvaisp on the virtual board while it programs: clicks and keys queued
// during the run neither run inside it nor after it.
#include "board/window/attach_board_window.h"
#include "board/window/board_window.h"
#include "ispprog/ui/tform1.h"
#include "tests/e2e/board_session.h"
#include "tests/e2e/queued_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class KorvaispBusy : public BoardSession {
protected:
    void SetUp() override
    {
        BoardSession::SetUp();
        form = std::make_unique<TForm1>();
        form->showMessage = [this](const QString& text) { messages << text; };
        form->show();
        form->TabControl1->setCurrentIndex(1);  // "Program"
        QApplication::processEvents();
    }
    void TearDown() override
    {
        clock.onWait = nullptr;
        form.reset();
        BoardSession::TearDown();
    }
    std::unique_ptr<TForm1> form;
    QStringList messages;
};

TEST_F(KorvaispBusy, ClicksAndKeysDuringProgrammingAreDropped)
{
    const std::string file = WriteImage("prog.hex", 1024);
    int chosen = 0;
    form->chooseFile = [&] {
        ++chosen;
        return QString::fromStdString(file);
    };
    bool posted = false;
    clock.onWait = [&] {
        if (posted) return;
        posted = true;
        PostClick(form->ProgramErase);
        PostClick(form->ProgramHex);
        PostTabClick(form->TabControl1, 2);  // "Fuses"
        PostClick(form->FuseProg);
        PostKey(form->TabControl1, Qt::Key_Left);
    };
    form->ProgramHexClick();
    clock.onWait = nullptr;
    QApplication::processEvents();  // nothing was left queued either
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(form->Edit1->text(), "  ok  ");
    EXPECT_EQ(form->TabControl1->currentIndex(), 1);
    const ChipMemory& m = board->GetChip().Memory();
    for (int a : {0, 0x155, 0x3FF}) EXPECT_EQ(m.flash[a], ImageByte(a)) << a;
    EXPECT_EQ(m.fuseLow, 0x6A);  // no fuse write ran
    EXPECT_EQ(m.fuseHigh, 0xFF);
    EXPECT_TRUE(messages.isEmpty());
}

// The "Virtuelles Board" window acts while korvaisp programs, as the real
// board would: a click on it, given 4 s into "Programmieren", takes effect
// at the tool's next line operation. The tool's window stays held.
TEST_F(KorvaispBusy, TheBoardWindowActsDuringProgramming)
{
    struct Case {
        const char* what;
        std::function<QWidget*(BoardWindow&)> control;
        const char* told;   // the start of the message box's text
    };
    const Case cases[] = {
        {"Adapter abgezogen", [](BoardWindow& w) -> QWidget* { return w.Unplug; },
         "Die Verbindung zum Board ist w\u00e4hrend des Ablaufs abgerissen."},
        {"RES offen", [](BoardWindow& w) -> QWidget* { return w.ResOpen; }, nullptr},
    };
    const std::string file = WriteImage("prog.hex", 1024);
    form->chooseFile = [&] { return QString::fromStdString(file); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewBoard();
        form = std::make_unique<TForm1>();  // the port opened on the new board
        form->showMessage = [this](const QString& text) { messages << text; };
        form->chooseFile = [&] { return QString::fromStdString(file); };
        form->show();
        form->TabControl1->setCurrentIndex(1);
        messages.clear();
        BoardWindow* window = AttachBoardWindow(form.get(), *board);
        QApplication::processEvents();
        QWidget* control = c.control(*window);
        // When the click arrives: the board's time and how many line
        // changes and ISP instructions it had seen.
        std::int64_t clickedAt = -1;
        std::size_t linesThen = 0;
        const auto count = [this](TraceKind kind) {
            std::size_t n = 0;
            for (const TraceEvent& e : board->GetTrace().Events()) n += e.kind == kind;
            return n;
        };
        QObject::connect(static_cast<QAbstractButton*>(control), &QAbstractButton::toggled, [&](bool on) {
            if (!on || clickedAt >= 0) return;
            clickedAt = clock.Ticks();
            linesThen = count(TraceKind::Line);
        });
        const std::int64_t start = clock.Ticks();
        bool posted = false;
        clock.onWait = [&] {
            if (posted || clock.Ticks() - start < 4000000000LL) return;
            posted = true;
            PostClick(control);
        };
        form->ProgramHexClick();
        clock.onWait = nullptr;
        ASSERT_GE(clickedAt, 0);
        // Taken within one event pass of the post, during the sequence.
        EXPECT_LT(clickedAt - start, 4000000000LL + 100000000LL);
        EXPECT_EQ(form->Edit1->text().trimmed(), "Fehler");
        ASSERT_EQ(messages.size(), 1);
        if (c.told) {
            // Unplugged: nothing more reached the board after the click.
            EXPECT_EQ(count(TraceKind::Line), linesThen);
            EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.told))) << messages[0].toStdString();
        } else {
            // RES open: the chip left programming mode; no page came after.
            const ChipMemory& m = board->GetChip().Memory();
            EXPECT_EQ(m.flash[0x3FF], 0xFF);
            EXPECT_FALSE(messages[0].isEmpty());
        }
    }
}

// The window manager's close (title bar, Alt+F4) 0.5 s into "Programmieren"
// or "Löschen": the window stays while the sequence runs and its result is
// told, and closes right after.
TEST_F(KorvaispBusy, CloseDuringASequenceClosesOnceItEnded)
{
    const std::string file = WriteImage("prog.hex", 1024);
    struct Case {
        const char* what;
        std::function<void(TForm1&)> click;
        const char* told;   // the message box at the end, if any
    };
    const Case cases[] = {
        {"Programmieren", [](TForm1& f) { f.ProgramHexClick(); }, nullptr},
        {"L\u00f6schen", [](TForm1& f) { f.ProgramEraseClick(); }, "Der Chip wurde gel\u00f6scht."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form = std::make_unique<TForm1>();
        bool visibleAtMessage = false;
        messages.clear();
        form->showMessage = [&](const QString& text) {
            messages << text;
            visibleAtMessage = form->isVisible();
        };
        form->chooseFile = [&] { return QString::fromStdString(file); };
        form->show();
        form->TabControl1->setCurrentIndex(1);
        QApplication::processEvents();
        const std::int64_t start = clock.Ticks();
        bool posted = false, closedEarly = false;
        clock.onWait = [&] {
            if (!posted && clock.Ticks() - start >= 500000000LL) {
                posted = true;
                PostClose(form.get());
            } else if (posted && !form->isVisible()) {
                closedEarly = true;
            }
        };
        c.click(*form);
        clock.onWait = nullptr;
        EXPECT_TRUE(posted);
        EXPECT_FALSE(closedEarly);
        EXPECT_FALSE(form->isVisible());
        if (c.told) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], QString::fromUtf8(c.told));
            EXPECT_TRUE(visibleAtMessage);
        } else {
            EXPECT_EQ(form->Edit1->text(), "  ok  ");
            EXPECT_TRUE(messages.isEmpty());
        }
    }
}

}  // namespace
