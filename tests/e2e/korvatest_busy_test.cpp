// korvatest on the virtual board while a sequence runs: clicks, keys and a
// close queued during the installation or a scope shot neither run inside
// it nor after it; a close waits for its end. The Interface tab's poll is
// no such sequence: what comes during it runs after it.
#include "frame/port_setting.h"
#include "testbench/ui/form.h"
#include "tests/e2e/board_session.h"
#include "tests/e2e/queued_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class TestForm : public TForm1 {
public:
    void ShowMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

class KorvatestBusy : public BoardSession {
protected:
    void SetUp() override
    {
        BoardSession::SetUp();
        std::filesystem::copy_file(KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex", "VTQT417.hex");
        userHex = WriteImage("user.hex", 64);
        form = std::make_unique<TestForm>();
        form->upload_.chooseFile = [this]() -> std::optional<std::string> {
            ++uploadsChosen;
            return userHex;
        };
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        clock.onWait = nullptr;
        form.reset();
        BoardSession::TearDown();
    }
    // Runs act once, at the first wait of the next sequence.
    void AtFirstWait(std::function<void()> act)
    {
        clock.onWait = [this, act, done = false]() mutable {
            if (done) return;
            done = true;
            act();
        };
    }
    void Show(int tab)
    {
        form->TabControl1->setCurrentIndex(tab);
        QApplication::processEvents();
    }
    // The chip runs the firmware (a user program), as after an upload.
    void RunFirmware()
    {
        ChipMemory& m = board->GetChip().Memory();
        m.flash[0] = 0x09;
        m.flash[1] = 0xC0;
        m.fuseLow = 0x79;
        m.fuseHigh = 0xEB;
        board->SetResetJumper(ResetJumper::Open);
        form = std::make_unique<TestForm>();  // the port opened again, supply on
        form->show();
        Delay(100);
    }

    std::string userHex;
    int uploadsChosen = 0;
    std::unique_ptr<TestForm> form;
};

TEST_F(KorvatestBusy, ClicksAndKeysDuringTheInstallationAreDropped)
{
    Show(TForm1::TabProgram);
    AtFirstWait([this] {
        PostTabClick(form->TabControl1, TForm1::TabUpload);
        PostClick(form->Upload);
        PostKey(form->TabControl1, Qt::Key_Right);
        PostClick(form->ButtonKal);
    });
    form->ProgramHexClick();
    QApplication::processEvents();  // nothing was left queued either
    EXPECT_EQ(form->Edit4->text(), "   ok");
    EXPECT_EQ(uploadsChosen, 0);
    EXPECT_EQ(form->TabControl1->currentIndex(), TForm1::TabProgram);
    EXPECT_EQ(form->Edit5->text(), " ");  // no calibration either
    const ChipMemory& m = board->GetChip().Memory();
    EXPECT_EQ(m.flash[0], 0x7F);  // the bootloader's jump, not a relocated user program
    EXPECT_EQ(m.flash[1], 0xC1);
    EXPECT_EQ(m.fuseLow, 0x79);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
    // Afterwards the window takes clicks again.
    PostClick(form->Upload);
    QApplication::processEvents();
    EXPECT_EQ(uploadsChosen, 1);
}

TEST_F(KorvatestBusy, CloseDuringTheInstallationWaitsForItsEnd)
{
    Show(TForm1::TabProgram);
    bool closedEarly = false;
    bool posted = false;
    clock.onWait = [&] {
        if (!posted) {
            posted = true;
            PostClose(form.get());
        } else if (!form->isVisible()) {
            closedEarly = true;
        }
    };
    form->ProgramHexClick();
    clock.onWait = nullptr;
    EXPECT_FALSE(closedEarly);
    EXPECT_EQ(form->Edit4->text(), "   ok");
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x79);
    EXPECT_FALSE(form->isVisible());  // closed once the installation ended
    EXPECT_TRUE(std::filesystem::exists(kSettingsFile));
}

TEST_F(KorvatestBusy, ClicksDuringAScopeShotAreDropped)
{
    RunFirmware();
    Show(TForm1::TabScope);
    AtFirstWait([this] {
        PostTabClick(form->TabControl1, TForm1::TabInterface);
        PostClick(form->Button5);
    });
    form->Button4Click();
    const std::string after = board->GetTrace().Text(TraceKind::Byte);
    QApplication::processEvents();
    EXPECT_EQ(form->TabControl1->currentIndex(), TForm1::TabScope);
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Byte), after);  // no second shot
}

// The Interface tab's poll holds nothing: clicks that arrive while it
// reads the board run right after it, none is lost, and leaving the tab
// takes one click.
TEST_F(KorvatestBusy, ClicksDuringAPollRunAfterIt)
{
    RunFirmware();
    Show(TForm1::TabInterface);
    ASSERT_TRUE(form->Timer2->isActive());
    QCheckBox* const boxes[] = {form->CheckBox1, form->CheckBox4, form->CheckBox5, form->CheckBox6};
    constexpr int kPolls = 24;
    int delivered = 0;
    for (int i = 0; i < kPolls; ++i) {
        QCheckBox* box = boxes[i % 4];
        const bool before = box->isChecked();
        AtFirstWait([box] { PostClick(box); });
        form->Timer2Timer();
        QApplication::processEvents();
        delivered += box->isChecked() != before;
    }
    EXPECT_EQ(delivered, kPolls);  // no click lost
    AtFirstWait([this] { PostTabClick(form->TabControl1, TForm1::TabStart); });
    form->Timer2Timer();
    QApplication::processEvents();
    EXPECT_EQ(form->TabControl1->currentIndex(), TForm1::TabStart);
    EXPECT_FALSE(form->Timer2->isActive());
}

TEST_F(KorvatestBusy, TabChosenWhileTheScopeTabPaintsKeepsItsTimer)
{
    Show(TForm1::TabPorts);
    // Chosen by the user just as the Scope tab opens: it runs while the
    // Scope row lets the panel paint.
    PostTabClick(form->TabControl1, TForm1::TabInterface);
    form->TabControl1->setCurrentIndex(TForm1::TabScope);
    QApplication::processEvents();
    EXPECT_EQ(form->TabControl1->currentIndex(), TForm1::TabInterface);
    EXPECT_TRUE(form->PanelInterface->isVisible());
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_FALSE(form->Timer1->isActive());
}

}  // namespace
