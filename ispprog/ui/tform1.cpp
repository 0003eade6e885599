/*
 * Builds the programmer's window and turns its clicks into ISP sequences. The constructor lays out
 * three panels on one area, wires the signals and lets FormCreate open the port; from then on
 * TabControl1Change shows one panel at a time. An action handler wraps its status widgets in a
 * WindowSequenceUi, runs one sequence from the core and translates the IspOutcome into a message,
 * mostly through TellFailure. The sequences process pending window messages while they run, so
 * clicks can arrive in the middle of one, and the handlers therefore ask BusyWindow first.
 */
#include "ispprog/ui/tform1.h"

#include "frame/com_menu.h"
#include "frame/failure_advice.h"
#include "frame/examples_menu.h"
#include "frame/first_steps.h"
#include "frame/german_texts.h"
#include "frame/hex_dialog.h"
#include "frame/labels.h"
#include "frame/port_setting.h"
#include "frame/tool_window.h"
#include "frame/window_adapters.h"
#include "ispprog/core/fuse_presets.h"
#include "ispprog/core/isp_actions.h"
#include "ispprog/core/program_source.h"
#include "isp/c_program.h"
#include "ispprog/ui/wiring_picture.h"
#include "isp/isp_part.h"
#include "serial/serial_line.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

namespace {

constexpr int kClientWidth = 540;
constexpr int kClientHeight = 414;

// The panel copies the page's rectangle at the moment of the call and no layout adjusts it later,
// so the page must have its final geometry before this runs. The page owns the panel as its Qt
// parent.
QFrame* MakePanel(QWidget* page, const char* name)
{
    auto* panel = new QFrame(page);
    panel->setObjectName(name);
    panel->setGeometry(page->rect());
    return panel;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("Form1");
    setWindowTitle("Harbeck Tovanka Mikrocontroller ISP Programmierung");
    setWindowIcon(ToolIcon(kToolName));  // its message boxes and dialogs carry it too

    MainMenu1 = new ComMenu(this);
    connect(MainMenu1, &ComMenu::ExitChosen, this, &TForm1::beenden1Click);
    connect(MainMenu1, &ComMenu::AboutChosen, this, &TForm1::ber1Click);
    connect(MainMenu1, &ComMenu::GuideChosen, this, [this] { Message(FirstStepsText()); });
    connect(MainMenu1, &ComMenu::OwnProgramsChosen, this, [this] { Message(OwnProgramsText()); });
    // OpenDialog1 is read through this when the menu entry is chosen, not when the signal is
    // connected. It is still to be created here; BuildProgram does that further down.
    connect(MainMenu1, &ComMenu::ExamplesChosen, this, [this] { Message(CopyExamplesForLearner(OpenDialog1)); });
    connect(MainMenu1, &ComMenu::PortChosen, this, &TForm1::ComClick);

    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    TabControl1 = new QTabBar(client);
    TabControl1->setObjectName("TabControl1");
    TabControl1->addTab("Start");
    TabControl1->addTab(label::kProgramTab);
    TabControl1->addTab(label::kFusesTab);
    TabControl1->setDrawBase(false);
    TabControl1->move(6, 4);
    // No layout sizes the tab bar, so it gets its hint by hand, after the tabs are in. The page's
    // top edge is computed from this result.
    TabControl1->resize(TabControl1->sizeHint());

    // The tab control's page: the three panels lie on the same area.
    const int top = TabControl1->geometry().bottom() + 1;
    auto* page = new QFrame(client);
    page->setFrameShape(QFrame::StyledPanel);
    // Leaves 4 pixels at the left, right and bottom. The page is 540 - 8 = 532 wide; if top were
    // 34, it would be 414 - 34 - 4 = 376 high and end at 410.
    page->setGeometry(4, top, kClientWidth - 8, kClientHeight - top - 4);
    auto* inner = new QWidget(page);
    // Two pixels on each side stay free for the page's frame, which leaves 532 - 4 = 528 for the
    // width of the panels.
    inner->setGeometry(page->rect().adjusted(2, 2, -2, -2));

    PanelStart = MakePanel(inner, "PanelStart");
    PanelProgram = MakePanel(inner, "PanelProgram");
    PanelFuses = MakePanel(inner, "PanelFuses");
    BuildStart(PanelStart);
    BuildProgram(PanelProgram);
    BuildFuses(PanelFuses);

    // Connected only after the Build methods, which create the buttons. Adding the first tab also
    // makes a QTabBar emit currentChanged, and TabControl1Change would then touch panels and edit
    // fields that do not exist yet.
    connect(TabControl1, &QTabBar::currentChanged, this, &TForm1::TabControl1Change);
    connect(ProgramHex, &QPushButton::clicked, this, &TForm1::ProgramHexClick);
    connect(ProgramErase, &QPushButton::clicked, this, &TForm1::ProgramEraseClick);
    connect(FuseProg, &QPushButton::clicked, this, &TForm1::FuseProgClick);

    // Fixed single border: the window keeps the size of its client area
    // plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Comes last because it uses the menu and all three panels.
    FormCreate();
}

void TForm1::BuildStart(QWidget* panel)
{
    Image1 = new QLabel(panel);
    Image1->setObjectName("Image1");
    const QPixmap picture = DrawWiringPicture();
    Image1->setPixmap(picture);
    Image1->setGeometry((panel->width() - picture.width()) / 2,
                        (panel->height() - picture.height()) / 2, picture.width(),
                        picture.height());
}

void TForm1::BuildProgram(QWidget* panel)
{
    const int w = 441;
    // With a panel 528 wide this is (528 - 441) / 2 = 43. The lower row then starts at 43, 175 and
    // 307, and Edit1 ends at 397, inside the column's right edge of 484.
    const int x = (panel->width() - w) / 2;

    Memo2 = new QPlainTextEdit(panel);
    Memo2->setObjectName("Memo2");
    QFont courier = ListingFont();
    courier.setPointSize(8);
    Memo2->setFont(courier);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo2->setGeometry(x, 10, w, 225);

    ProgressBar1 = new QProgressBar(panel);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 10);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(x, 243, w, 16);

    Label7 = new QLabel("Programmieren und Löschen im Reset-Zustand (RES an GND)", panel);
    Label7->setObjectName("Label7");
    Label7->setGeometry(x, 266, w, 20);

    const int buttonsY = panel->height() - 50;
    ProgramHex = new QPushButton(label::kProgram, panel);
    ProgramHex->setObjectName("ProgramHex");
    ProgramHex->setGeometry(x, buttonsY, 120, 30);

    ProgramErase = new QPushButton(label::kErase, panel);
    ProgramErase->setObjectName("ProgramErase");
    ProgramErase->setGeometry(x + 132, buttonsY, 120, 30);

    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName("Edit1");
    Edit1->setGeometry(x + 264, buttonsY + 3, 90, 24);

    // Owned by the window and kept for its lifetime, so every click on ProgramHex and the examples
    // menu entry work with the same dialog object.
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    SetUpHexDialog(*OpenDialog1, kToolName);
}

void TForm1::BuildFuses(QWidget* panel)
{
    const int x = 40;
    Label1 = new QLabel("Taktfrequenz des ATtiny13", panel);
    Label1->setObjectName("Label1");
    Label1->setGeometry(x, 24, 300, 20);

    ComboBox1 = new QComboBox(panel);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setEditable(true);
    // Typed text is not added to the list. It stays in the edit field until FuseProgClick passes
    // it on, so it need not be one of the listed presets.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    for (const char* text : kFusePresetTexts) ComboBox1->addItem(text);
    // Sets the edit field only, not the selected index. The handlers read currentText(), which for
    // an editable box is this field.
    ComboBox1->setEditText("Default");
    ComboBox1->setGeometry(x, 48, 170, 26);
    // "Default" is the presets' own word: what it means, in German.
    auto* defaultNote = new QLabel(QString::fromUtf8("\u201eDefault\u201c: die Fuses wie ab Werk (beim ATtiny13 "
                                                     "9,6 MHz / 8 = 1,2 MHz)"),
                                   panel);
    defaultNote->setObjectName("DefaultNote");
    defaultNote->setWordWrap(true);
    defaultNote->setGeometry(x, 80, 400, 36);

    Label2 = new QLabel("Programmieren im Reset-Zustand (RES an GND)", panel);
    Label2->setObjectName("Label2");
    Label2->setGeometry(x, 150, 400, 20);

    FuseProg = new QPushButton(label::kFuseProg, panel);
    FuseProg->setObjectName("FuseProg");
    FuseProg->setGeometry(x, 176, 170, 30);

    EditFuse = new QLineEdit(panel);
    EditFuse->setObjectName("EditFuse");
    EditFuse->setGeometry(x, 216, 170, 24);
}

void TForm1::FormCreate()
{
    ReadPortSetting();
    // Comes before the message and the check mark below, which both report how the port stands
    // after this attempt. The message is captured by value, and the timer is bound to this, so it
    // does not fire once the form is gone.
    OpenSelectedPort(kKorvaispPort);
    // Told once the window is up, so that the message has a window over it.
    if (const QString told = PortOpenMessage(PortNumber); !told.isEmpty())
        QTimer::singleShot(0, this, [this, told] { Message(told); });
    MainMenu1->ShowChecked(CheckedPort());
    TimeInit();
    // Matches tab 0, which is current from the start; TabControl1Change is not connected early
    // enough to do this.
    PanelStart->setVisible(true);
    PanelProgram->setVisible(false);
    PanelFuses->setVisible(false);
    for (QFrame* p : {PanelStart, PanelProgram, PanelFuses}) p->setFrameShape(QFrame::NoFrame);
}

void TForm1::ShowPartOnFusesTab()
{
    // The presets are the ATtiny13's; for another part found at the last
    // action the tab names it and offers the presets its fuses can express.
    const Part& part = IspPart();
    const QString label = QString("Taktfrequenz des ") + QString::fromUtf8(part.name.data(), part.name.size());
    // The label doubles as the memory of which part the box was filled for. While the part stays
    // the same, nothing is rebuilt and the user's typed text survives.
    if (Label1->text() == label) return;
    Label1->setText(label);
    // Must be taken before clear(), which empties the edit field as well.
    const QString chosen = ComboBox1->currentText();
    ComboBox1->clear();
    for (const char* text : PresetTextsFor(part)) ComboBox1->addItem(text);
    // findText compares exactly by default, so only a text spelled as in the new list is kept.
    // "4.8 MHz" does not match an entry "4,8 MHz" and becomes "Default".
    ComboBox1->setEditText(ComboBox1->findText(chosen) >= 0 ? chosen : QString("Default"));
}

// Blanks both result fields, so that the outcome of an earlier action is not read as belonging to
// the next one. The indices 0, 1 and 2 follow the order of the addTab calls in the constructor.
void TForm1::TabControl1Change()
{
    EditFuse->setText(status::kBlank);
    Edit1->setText(status::kBlank);
    const int tab = TabControl1->currentIndex();
    ShowPartOnFusesTab();
    PanelStart->setVisible(tab == 0);
    PanelProgram->setVisible(tab == 1);
    PanelFuses->setVisible(tab == 2);
}

QString TForm1::ExecOpenDialog()
{
    return RunHexDialog(*OpenDialog1, kToolName);
}

void TForm1::ProgramHexClick()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    // chooseFile, when set, takes the place of the dialog. An empty name needs no check here: both
    // sequences below answer it with Cancelled, which TellFailure passes over without a message.
    const QString fileName = chooseFile ? chooseFile() : ExecOpenDialog();
    WindowSequenceUi ui(this, Edit1, ProgressBar1, [this](const QString& t) { Message(t); });
    MemoListing listing(Memo2);
    const std::string file = FileLayerName(fileName);
    // Called in the middle of the sequence, before the erase. Answering no ends it as Cancelled
    // with the chip unchanged.
    const auto overBootloader = [this] { return Question(QString::fromStdString(BootloaderEraseQuestion())); };
    const IspOutcome outcome = IsCSource(file) ? RunProgramSource(ui, &listing, file, overBootloader)
                                               : RunProgramHex(ui, &listing, file, overBootloader);
    if (outcome == IspOutcome::PortFailed && LastWriteErased()) {
        // What the chip holds now, after what happened to the port.
        Message(QString::fromStdString(FailureAdvice(Failure::PortGone, ComFaultReason()) + "\n\n" +
                                       PortFailedAfterEraseMessage(true)));
        return;
    }
    TellFailure(outcome, Failure::NoIspEcho);
}

void TForm1::ProgramEraseClick()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    // No status field, no progress bar.
    WindowSequenceUi ui(this, nullptr, nullptr, [this](const QString& t) { Message(t); });
    const IspOutcome outcome = RunErase(ui);
    // No status field: the result is told in a message box either way.
    if (outcome == IspOutcome::Done) {
        // On the other path TellFailure does this refresh itself; after a success the part just
        // identified has to be shown from here.
        ShowPartOnFusesTab();
        Message("Der Chip wurde gel\u00f6scht.");
    } else {
        TellFailure(outcome, Failure::NoIspEcho);
    }
}

void TForm1::FuseProgClick()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    WindowSequenceUi ui(this, EditFuse, nullptr, [this](const QString& t) { Message(t); });
    // Keeps the text exactly as the sequence read it. The callback runs late, after pending
    // messages were processed, so a last edit still counts, and the lines below judge the same
    // text even if the box changes meanwhile.
    std::string typed;
    const IspOutcome outcome = RunFuseProg(ui, [this, &typed] { return typed = ComboBox1->currentText().toStdString(); });
    // The box shows the preset as the table writes it ("4.8 MHz" -> "4,8 MHz").
    if (const FusePresetEntry* entry = FindPreset(typed); entry && outcome == IspOutcome::Done)
        ComboBox1->setEditText(entry->text);
    // Handled here because TellFailure has no words for this outcome and would stay silent.
    if (outcome == IspOutcome::UnknownPreset) {
        Message(QString::fromStdString(UnknownPresetMessage(typed)));
        return;
    }
    TellFailure(outcome, Failure::NoIspEcho);
}

// Also called after success: it first brings the Fuses tab up to date, then shows at most one
// message. Done, Cancelled, FileRefused, BeyondPart and UnknownPreset leave failure at None and
// end silently. noAnswer is the advice wanted when the chip gave no echo, and a new outcome needs
// its own branch here to be told at all.
void TForm1::TellFailure(IspOutcome outcome, Failure noAnswer)
{
    const std::string preset = ComboBox1->currentText().toStdString();  // before the tab changes it
    ShowPartOnFusesTab();
    if (outcome == IspOutcome::UnknownPart) {
        Message(QString::fromStdString(UnknownSignatureAdvice(IspLastSignature())));
        return;
    }
    if (outcome == IspOutcome::StoppedWriting) {
        Message(QString::fromStdString(StoppedWritingMessage(true)));
        return;
    }
    if (outcome == IspOutcome::FusesNotConfirmed) {
        Message(QString::fromStdString(FailureAdvice(PortOr(Failure::NoFuseEcho), ComFaultReason())));
        return;
    }
    if (outcome == IspOutcome::PresetNotForPart) {
        Message(QString::fromStdString(PresetNotForPartMessage(IspPart(), preset)));
        return;
    }
    Failure failure = Failure::None;
    if (outcome == IspOutcome::PortFailed)
        failure = Failure::PortGone;
    else if (outcome == IspOutcome::NoAnswer)
        failure = PortOr(noAnswer);
    if (failure != Failure::None) Message(QString::fromStdString(FailureAdvice(failure, ComFaultReason())));
}

void TForm1::ComClick(int n)
{
    ChoosePort(n, kKorvaispPort);
    // The mark comes from CheckedPort after the choice, not from n, so the menu follows the
    // resulting state and not the click.
    MainMenu1->ShowChecked(CheckedPort());
    if (const QString told = PortOpenMessage(n); !told.isEmpty()) Message(told);
}

void TForm1::beenden1Click()
{
    WritePortSetting();
    close();
}

void TForm1::ber1Click()
{
    Message(QString::fromUtf8("korvaisp, Version %1: Harbeck Tovanka Mikrocontroller ISP Programmierung für den ATtiny13")
                .arg(ToolVersion()));
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Reached through the title bar's close button as well as through beenden1Click, whose close()
    // ends up here.
    WritePortSetting();  // a file that cannot be written does not keep the window open
    event->accept();
}

// The single way out for texts: the form's own and those the sequences send through
// WindowSequenceUi. With showMessage set, all of them go to it and no box opens.
void TForm1::Message(const QString& text)
{
    if (showMessage) {
        showMessage(text);
        return;
    }
    ShowToolMessage(this, text);
}

// The result goes straight back to the waiting sequence as the bootloader answer, where true lets
// the erase go ahead. askQuestion, when set, answers in place of the box.
bool TForm1::Question(const QString& text)
{
    if (askQuestion) return askQuestion(text);
    return AskToolQuestion(this, text);
}
