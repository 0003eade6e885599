// korvatest's window headless on the recording port: creation, the tab
// switch, the Power and Ports tabs and the Initialisieren buttons.
#include "testbench/core/install.h"
#include "testbench/ui/form.h"
#include "testbench/ui/widgets.h"

#include "frame/com_menu.h"
#include "frame/port_setting.h"
#include "frame/tool_window.h"
#include "serial/serial_line.h"
#include "tests/support/message_box_probe.h"
#include "tests/support/recording_port.h"
#include "tests/support/temp_workdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Message boxes are recorded instead of shown.
class TestForm : public TForm1 {
public:
    void ShowMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

// Members are destroyed in reverse order, so the form goes first, while the fake port and the work
// directory still exist. Keep form declared last.
struct TestbenchWindow : ::testing::Test {
    void SetUp() override
    {
        form = std::make_unique<TestForm>();
        // Building the form already leaves R1 D1 in the trace; taking it here lets a test compare
        // only what it caused itself.
        fake.Take();
    }
    std::vector<QFrame*> Panels() const
    {
        // The order is that of the tabs, so an index into this list is also the tab number that
        // TabSwitch compares with VisiblePanel().
        return {form->PanelStart, form->PanelProgram, form->PanelPower, form->PanelUpload,
                form->PanelPorts, form->PanelTerminal, form->PanelInterface, form->PanelOszi};
    }
    int VisiblePanel() const
    {
        int shown = -1;
        const auto panels = Panels();
        // isHidden() is asked because the tests never show the form, and isVisible() needs shown
        // parents. With panels 2 and 5 unhidden, shown goes from -1 to 2 and then to -2, and stays
        // there; with none it remains -1.
        for (int i = 0; i < 8; ++i)
            if (!panels[i]->isHidden()) shown = shown == -1 ? i : -2;  // -2: more than one
        return shown;
    }
    TempWorkDir dir;
    FakePort fake;
    std::unique_ptr<TestForm> form;
};

// "über..." names the tool and its version, in the tool's message box: its
// title and icon, as every message of the window.
TEST_F(TestbenchWindow, AboutShowsTheVersionInTheToolsMessageBox)
{
    TForm1 plain;  // the real message box
    const SeenBox seen = NextMessageBox([&] { plain.MainMenu1->ber1->trigger(); });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "korvatest, Version " + ToolVersion() + ": VORTELL QT417 Prog + Test");
    EXPECT_EQ(seen.title, "VORTELL QT417 Prog + Test");
    EXPECT_TRUE(SamePicture(seen.icon, ToolIcon("korvatest").pixmap(32, 32).toImage()));
    EXPECT_TRUE(SamePicture(seen.picture, ToolIcon("korvatest").pixmap(48, 48).toImage()));
    const SeenBox told = NextMessageBox([&] { plain.TellFailure(Failure::NoPort); });
    EXPECT_EQ(told.title, "VORTELL QT417 Prog + Test");
    EXPECT_TRUE(SamePicture(told.icon, seen.icon));
}

TEST_F(TestbenchWindow, Creation)
{
    // SetUp has already taken the first form's trace, so a second one is built. It is complete
    // before the assignment destroys the old one, so the expected trace covers the old one's end
    // too.
    form = std::make_unique<TestForm>();
    TestForm& fresh = *form;
    EXPECT_EQ(fake.Take(), "R1 D1");  // the port opened, the board powered, nothing sent
    EXPECT_EQ(fake.log->baud, 38400);

    EXPECT_EQ(fresh.windowTitle(), "VORTELL QT417 Prog + Test");
    EXPECT_EQ(fresh.centralWidget()->size(), QSize(493, 383));
    EXPECT_EQ(fresh.minimumSize(), fresh.maximumSize());
    EXPECT_EQ(fresh.pos(), QPoint(272, 60));
    QStringList tabs;
    for (int i = 0; i < fresh.TabControl1->count(); ++i) tabs << fresh.TabControl1->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Start", "Initialisieren", "Power", "Upload", "Ports", "Terminal",
                                 "Interface", "Scope"}));
    EXPECT_EQ(fresh.TabControl1->currentIndex(), 0);
    EXPECT_EQ(VisiblePanel(), 0);
    for (QFrame* panel : Panels()) EXPECT_EQ(panel->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(fresh.BaudSel->currentText(), "38400");
    EXPECT_FALSE(fresh.Timer1->isActive());
    EXPECT_FALSE(fresh.Timer2->isActive());
    EXPECT_EQ(fresh.Timer1->interval(), 100);
    EXPECT_EQ(fresh.Timer2->interval(), 1000);
    EXPECT_EQ(fresh.PaintBox1->size(), QSize(363, 257));
    EXPECT_EQ(fresh.Image1->pixmap().size(), QSize(388, 324));
    EXPECT_EQ(fresh.Image1->size(), QSize(393, 329));

    // Captions of this window's own tabs, exactly.
    const std::pair<QAbstractButton*, const char*> buttons[] = {
        {fresh.ProgramHex, "Bootloader und Fuses "},
        {fresh.ButtonKal, "RC-Oszillator kalibrieren"},
        {fresh.Button1, "Ausschalten, RTS=0, DTR=0"},
        {fresh.Button2, "Einschaltern, DTR=1"},
        {fresh.Button6, "Einschalten, RTS=1, DTR=1"},
        {fresh.CheckBoxTXD, "PB2 (TXD)"},
        {fresh.CheckBoxDTR, "PB0 (DTR)"},
        {fresh.CheckBoxCTS, "PB1 (CTS)"}};
    // Spaces count in the comparison, as in the trailing one of ProgramHex's caption.
    for (auto [button, text] : buttons) EXPECT_EQ(button->text(), QString(text));
    EXPECT_EQ(fresh.GroupBox1->title(), "Reset-Zustand erforderlich (RES - GND)");
    EXPECT_EQ(fresh.GroupBox2->title(), "Run-Zustand erforderlich (RES offen)");
    EXPECT_EQ(fresh.Edit4->text(), " ");
    EXPECT_EQ(fresh.Edit5->text(), " ");
    EXPECT_EQ(fresh.ProgressBar1->maximum(), 10);
    EXPECT_EQ(fresh.Shape1->size(), QSize(49, 81));
    for (Shape* line : {fresh.Shape2, fresh.Shape3, fresh.Shape4})
        EXPECT_EQ(line->size(), QSize(25, 1));
}

TEST_F(TestbenchWindow, TabSwitch)
{
    // One row per tab: which timers run, what is recorded and whether the terminal is cleared once
    // the tab has been entered.
    struct Row {
        int tab;
        bool timer1, timer2;
        const char* trace;  // with all six Interface boxes unticked
        bool emptied;       // terminal memos and line indices
    };
    const Row rows[] = {
        {0, false, false, "", false}, {1, false, false, "", false}, {2, false, false, "", false},
        {3, false, false, "", false}, {4, true, false, "", false},  {5, true, false, "P", true},
        {6, false, true, "P", false}, {7, false, false, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tab);
        form = std::make_unique<TestForm>();
        // A new form stands on tab 0 already, and selecting the current tab again signals no
        // change. Moving to tab 1 first makes row 0 a real switch.
        if (row.tab == 0) form->TabControl1->setCurrentIndex(1);
        // Both timers run beforehand, so a false in the row shows that the switch stopped them,
        // not that they never ran.
        form->Timer1->start();
        form->Timer2->start();
        for (QPlainTextEdit* memo :
             {form->MemoBinIn, form->MemoBinOut, form->MemoTextIn, form->MemoTextOut})
            memo->setPlainText("12 34");
        // Three NewLine() calls bring the index to 3, the value expected below when the tab leaves
        // the terminal alone.
        for (int i = 0; i < 3; ++i) {  // four lines received, the last one growing
            form->terminal_.memos.binIn.NewLine();
            form->terminal_.memos.textIn.NewLine();
        }
        fake.Take();

        form->TabControl1->setCurrentIndex(row.tab);

        EXPECT_EQ(VisiblePanel(), row.tab);
        EXPECT_EQ(form->Timer1->isActive(), row.timer1);
        EXPECT_EQ(form->Timer2->isActive(), row.timer2);
        EXPECT_EQ(fake.Take(), row.trace);
        for (QPlainTextEdit* memo :
             {form->MemoBinIn, form->MemoBinOut, form->MemoTextIn, form->MemoTextOut})
            EXPECT_EQ(memo->toPlainText().isEmpty(), row.emptied);
        EXPECT_EQ(form->terminal_.BinInLine(), row.emptied ? 0 : 3);
        EXPECT_EQ(form->terminal_.TextInLine(), row.emptied ? 0 : 3);
    }
}

TEST_F(TestbenchWindow, EnteringInterfaceUnticksTheOutputBoxes)
{
    form->CheckBox1->setChecked(true);  // ddrb.0
    form->CheckBox5->setChecked(true);  // portb.3
    fake.Take();

    form->TabControl1->setCurrentIndex(TForm1::TabInterface);

    // Only the two ticked boxes cause traffic; with all six clear the switch records just P, as in
    // TabSwitch. The 08 is bit 3 of portb, still set after ddrb has gone to 00, and the following
    // 10 00 clears it.
    EXPECT_EQ(fake.Take(), "P W11 +5 W00 +5 W10 +5 W08 +5 W10 +5 W00 +5 W11 +5 W00");
    for (QCheckBox* box : {form->CheckBox1, form->CheckBox2, form->CheckBox3, form->CheckBox4,
                           form->CheckBox5, form->CheckBox6})
        EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(form->interface_.ddrbValue, 0);
    EXPECT_EQ(form->interface_.portbValue, 0);
}

TEST_F(TestbenchWindow, EnteringScopeFramesThePaintBox)
{
    EXPECT_EQ(form->PaintBox1->Canvas().pixelColor(100, 100).alpha(), 0);  // nothing drawn yet
    form->TabControl1->setCurrentIndex(TForm1::TabScope);

    const QImage& canvas = form->PaintBox1->Canvas();
    const QColor black(Qt::black), white(Qt::white);
    // The canvas is 363 by 257, so the last column is 362 and the last row 256. ASSERT ends the
    // test at the first wrong pixel, with its position, instead of reporting hundreds.
    for (int x = 0; x < 363; ++x) {
        ASSERT_EQ(canvas.pixelColor(x, 0), black) << x;
        ASSERT_EQ(canvas.pixelColor(x, 256), black) << x;
    }
    for (int y = 0; y < 257; ++y) {
        ASSERT_EQ(canvas.pixelColor(0, y), black) << y;
        ASSERT_EQ(canvas.pixelColor(362, y), black) << y;
    }
    // White at (1, 1) and (361, 255), right inside two corners, shows that the frame is one pixel
    // thick.
    EXPECT_EQ(canvas.pixelColor(1, 1), white);
    EXPECT_EQ(canvas.pixelColor(181, 128), white);
    EXPECT_EQ(canvas.pixelColor(361, 255), white);
}

TEST_F(TestbenchWindow, PowerAndPortsDriveTheLines)
{
    struct Step {
        const char* what;
        std::function<void(TForm1&)> act;
        const char* trace;
    };
    // The steps run in order on one form and build on each other. The TXD tick comes first because
    // the button rows expect the break to be on, and it is undone only after them. Button6 sets
    // DTR without ticking its box, so the next click still ticks it and records D1 again. The last
    // two rows use setChecked(), which emits no clicked signal: T0 shows that the handler follows
    // the box's state, and the repeat changes nothing and so records nothing.
    const Step steps[] = {
        {"TXD ticked", [](TForm1& f) { f.CheckBoxTXD->click(); }, "T1"},
        {"Button1", [](TForm1& f) { f.Button1->click(); }, "R0 D0"},
        {"Button2", [](TForm1& f) { f.Button2->click(); }, "R0 D1"},
        {"Button6", [](TForm1& f) { f.Button6->click(); }, "R1 D1"},
        {"DTR ticked", [](TForm1& f) { f.CheckBoxDTR->click(); }, "D1"},
        {"DTR unticked", [](TForm1& f) { f.CheckBoxDTR->click(); }, "D0"},
        {"TXD unticked from code", [](TForm1& f) { f.CheckBoxTXD->setChecked(false); }, "T0"},
        {"TXD unticked again", [](TForm1& f) { f.CheckBoxTXD->setChecked(false); }, ""},
    };
    form->TabControl1->setCurrentIndex(TForm1::TabPorts);
    fake.Take();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*form);
        EXPECT_EQ(fake.Take(), step.trace);
        // rfind with position 0 matches only at the start, so this picks the rows Button1, Button2
        // and Button6.
        if (std::string(step.what).rfind("Button", 0) == 0) {
            EXPECT_TRUE(fake.log->brk);  // the supply buttons leave the break alone
        }
    }
}

TEST_F(TestbenchWindow, InitialisierenButtons)
{
    // No "VTQT417.hex" here: told, nothing sent.
    form->ProgramHex->click();
    EXPECT_EQ(fake.Take(), "");
    ASSERT_EQ(form->messages.size(), 1);
    EXPECT_TRUE(form->messages[0].contains("VTQT417.hex"));
    EXPECT_EQ(form->Edit4->text(), "  Fehler");

    // Nothing greets after the stream on the recording port: not confirmed.
    form->ButtonKal->click();
    EXPECT_EQ(form->Edit5->text(), "  Fehler");
    ASSERT_EQ(form->messages.size(), 2);
    EXPECT_EQ(form->messages[1].toStdString(), CalibrationNotConfirmedMessage());
    // A calibration without confirmation still leaves the lines in a fixed state, RTS on and DTR
    // off.
    EXPECT_FALSE(fake.log->dtr);
    EXPECT_TRUE(fake.log->rts);
}

TEST_F(TestbenchWindow, ComMenuAndClose)
{
    // The menu array counts from 0 and PortNumber from 1, so entry 2 is COM3.
    form->MainMenu1->com[2]->trigger();  // "COM3:"
    EXPECT_EQ(fake.Take(), "R1 D1");     // reopened in the fixed mode, supply on
    EXPECT_EQ(PortNumber, 3);
    EXPECT_TRUE(form->MainMenu1->com[2]->isChecked());
    EXPECT_FALSE(form->MainMenu1->com[0]->isChecked());

    form->close();  // FormClose
    // close() delivers its event before it returns, so the file can be read at once. Binary mode
    // keeps CR LF as it stands for an exact comparison.
    std::ifstream in("Korvano.ini", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(line, "COM3\r\n");
}

}  // namespace
