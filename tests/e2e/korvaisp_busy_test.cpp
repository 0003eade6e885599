// korvaisp on the virtual board while it programs: clicks and keys queued
// during the run neither run inside it nor after it.
#include "ispprog/ui/tform1.h"
#include "tests/e2e/board_session.h"
#include "tests/e2e/queued_input.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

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

}  // namespace
