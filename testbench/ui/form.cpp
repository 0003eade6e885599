/*
 * Builds the test bench's main window and decides what runs while each tab is open. The
 * constructor stacks eight equal panels under one tab bar, connects the widgets' signals to the
 * handlers and ends in FormCreate, which opens the serial port. After that, control comes from Qt
 * signals: a tab change shows one panel and sets both timers to suit it. The timers and the tabs'
 * handlers share the one open port and its receive buffer, so a tab has to stop the timers it does
 * not want before its own traffic starts.
 */
#include "testbench/ui/form.h"

#include "frame/com_menu.h"
#include "frame/examples_menu.h"
#include "frame/first_steps.h"
#include "frame/german_texts.h"
#include "frame/labels.h"
#include "frame/port_setting.h"
#include "frame/tool_window.h"
#include "serial/serial_line.h"
#include "testbench/ui/widgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>

namespace {

// The platform's tabs with less room beside the text.
class NarrowTabs : public QProxyStyle {
public:
    // QWidget::setStyle takes no ownership, so the style becomes a child of the widget it serves
    // and is deleted with it.
    explicit NarrowTabs(QObject* owner) { setParent(owner); }
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        // The 12 pixels are the whole extra width of a tab, not the space on each side of its
        // text.
        if (metric == PM_TabBarTabHSpace) return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Enabled := true: a running timer keeps its phase.
void Run(QTimer* timer)
{
    // start() on a running QTimer begins its interval anew. With the check, a call 60 ms into
    // Timer1's 100 ms still lets the tick come 40 ms later, and repeated calls cannot keep putting
    // it off.
    if (!timer->isActive()) timer->start();
}

}  // namespace

// The order matters: the panels need TabPane's final geometry, ConnectSignals needs every widget
// to exist, and FormCreate needs both.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("Form1");
    setWindowTitle("VORTELL QT417 Prog + Test");
    setWindowIcon(ToolIcon(kToolName));  // its message boxes and dialogs carry it too
    MainMenu1 = new ComMenu(this);

    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    TabControl1 = new QTabBar(client);
    TabControl1->setObjectName("TabControl1");
    TabControl1->setDrawBase(false);
    TabControl1->setExpanding(false);
    TabControl1->setUsesScrollButtons(false);
    TabControl1->setStyle(new NarrowTabs(TabControl1));  // all eight in one row
    // TabControl1Change picks its case by index, so this order must agree with the Tab constants
    // there. The first addTab already emits currentChanged, but nothing is connected yet;
    // FormCreate shows the start panel itself.
    for (const char* text : {"Start", label::kInitTab, "Power", label::kUploadTab, "Ports", label::kTerminalTab,
                             label::kInterfaceTab, label::kScopeTab})
        TabControl1->addTab(text);
    // Measured only now, because the hint depends on the style and on the tabs just added.
    const int tabHeight = TabControl1->sizeHint().height();
    TabControl1->setGeometry(2, 2, kClientWidth - 4, tabHeight);

    auto* pane = new QFrame(client);
    pane->setFrameShape(QFrame::StyledPanel);
    // The pane starts one pixel row under the bar's lower edge: with a tab height of 30 the bar
    // covers rows 2 to 31 and the pane begins at row 31. Its height, kClientHeight - 31, then ends
    // exactly at the client's bottom.
    pane->setGeometry(0, 2 + tabHeight - 1, kClientWidth, kClientHeight - tabHeight - 1);
    TabPane = pane;
    // The pane was created later and so lies above the bar; without this its frame line would cut
    // across the tabs in the shared row.
    TabControl1->raise();

    // Both timers are only prepared here. TabControl1Change starts them, and the start tab needs
    // neither.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(1000);

    PanelStart = NewPanel();
    BuildStartPanel();
    PanelProgram = NewPanel();
    BuildProgramPanel();
    PanelPower = NewPanel();
    BuildPowerPanel();
    PanelUpload = NewPanel();
    BuildUploadPanel();
    PanelPorts = NewPanel();
    BuildPortsPanel();
    PanelTerminal = NewPanel();
    BuildTerminalPanel();
    PanelInterface = NewPanel();
    BuildInterfacePanel();
    PanelOszi = NewPanel();
    BuildScopePanel();
    // PanelPower is the one panel whose object name differs from its member's; a search by name
    // has to use "PanelFuses".
    for (auto [panel, name] : {std::pair{PanelStart, "PanelStart"}, {PanelProgram, "PanelProgram"},
                               {PanelPower, "PanelFuses"}, {PanelUpload, "PanelUpload"},
                               {PanelPorts, "PanelPorts"}, {PanelTerminal, "PanelTerminal"},
                               {PanelInterface, "PanelInterface"}, {PanelOszi, "PanelOszi"}})
        panel->setObjectName(name);

    ConnectSignals();
    // The menu bar takes its height from the main window, so it is added to leave the client area
    // its full kClientHeight.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    move(272, 60);
    FormCreate();
}

TForm1::~TForm1() = default;

QFrame* TForm1::NewPanel()
{
    auto* panel = new QFrame(TabPane);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);  // until FormCreate
    // Taken once from the pane's area inside its frame, less one pixel on each side. No layout
    // adjusts it later, so TabPane must already have its shape and size.
    panel->setGeometry(TabPane->contentsRect().adjusted(1, 1, -1, -1));
    return panel;
}

void TForm1::ConnectSignals()
{
    connect(TabControl1, &QTabBar::currentChanged, this, &TForm1::TabControl1Change);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

    connect(MainMenu1, &ComMenu::ExitChosen, this, &TForm1::beenden1Click);
    connect(MainMenu1, &ComMenu::AboutChosen, this, &TForm1::ber1Click);
    connect(MainMenu1, &ComMenu::GuideChosen, this, [this] { ShowMessage(FirstStepsText()); });
    connect(MainMenu1, &ComMenu::OwnProgramsChosen, this, [this] { ShowMessage(OwnProgramsText()); });
    connect(MainMenu1, &ComMenu::ExamplesChosen, this, [this] { ShowMessage(CopyExamplesForLearner(OpenDialog1)); });
    connect(MainMenu1, &ComMenu::PortChosen, this, &TForm1::ComClick);

    // Buttons: clicked. Check boxes: toggled, which also runs when code
    // changes the state, and not for a change to the same state.
    connect(ProgramHex, &QPushButton::clicked, this, &TForm1::ProgramHexClick);
    connect(ButtonKal, &QPushButton::clicked, this, &TForm1::ButtonKalClick);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(CheckBoxTXD, &QCheckBox::toggled, this, &TForm1::CheckBoxTXDClick);
    connect(CheckBoxDTR, &QCheckBox::toggled, this, &TForm1::CheckBoxDTRClick);

    connect(Upload, &QPushButton::clicked, this, &TForm1::UploadClick);

    // The memos offer no signal for a key press, so an event filter, which sees each event before
    // the memo does, passes the keys on. Memo1OnkeyPress serves the decimal entry, Memo3OnkeyPress
    // the text entry.
    MemoBinOut->installEventFilter(
        new KeyPressTap(MemoBinOut, [this](QChar key) { Memo1OnkeyPress(key); }));
    MemoTextOut->installEventFilter(
        new KeyPressTap(MemoTextOut, [this](QChar key) { Memo3OnkeyPress(key); }));
    connect(Clear, &QPushButton::clicked, this, &TForm1::ClearClick);
    connect(DTRsel, &QCheckBox::toggled, this, &TForm1::DTRselClick);
    connect(RTSsel, &QCheckBox::toggled, this, &TForm1::RTSselClick);
    connect(TXDsel, &QCheckBox::toggled, this, &TForm1::TXDselClick);
    // A choice or a keystroke by the user; a selection from code runs nothing.
    connect(BaudSel, &QComboBox::textActivated, this, &TForm1::BaudSelChange);
    // lineEdit() is null unless the combo box is editable, so BuildTerminalPanel has to make it
    // so. Typing "9600" runs the handler four times, for "9", "96", "960" and "9600".
    connect(BaudSel->lineEdit(), &QLineEdit::textEdited, this, &TForm1::BaudSelChange);

    connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TForm1::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &TForm1::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TForm1::CheckBox4Click);
    connect(CheckBox5, &QCheckBox::toggled, this, &TForm1::CheckBox5Click);
    connect(CheckBox6, &QCheckBox::toggled, this, &TForm1::CheckBox6Click);
    // valueChanged also reports changes made by code, not just the user's.
    connect(ScrollBar1, &QScrollBar::valueChanged, this, &TForm1::ScrollBar1Change);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
}

void TForm1::FormCreate()
{
    ReadPortSetting();
    BaudSel->setCurrentIndex(7);  // "38400"; from code, so BaudSelChange does not run
    OpenSelectedPort(kKorvatestPort);
    MainMenu1->ShowChecked(CheckedPort());
    // Told once the window is up, so that the message has a window over it.
    if (const QString told = PortOpenMessage(PortNumber); !told.isEmpty())
        QTimer::singleShot(0, this, [this, told] { ShowMessage(told); });
    TimeInit();
    // Needed although tab 0 is already current: its currentChanged came before the signal was
    // connected.
    ShowPanel(PanelStart);
    for (QFrame* panel : {PanelStart, PanelProgram, PanelPower, PanelUpload, PanelPorts,
                          PanelTerminal, PanelInterface, PanelOszi})
        panel->setFrameStyle(QFrame::NoFrame);
}

// Hides every listed panel but the one given. A new panel must join this list, or it would stay
// visible over the others.
void TForm1::ShowPanel(QFrame* shown)
{
    for (QFrame* panel : {PanelStart, PanelProgram, PanelPower, PanelUpload, PanelPorts,
                          PanelTerminal, PanelInterface, PanelOszi})
        panel->setVisible(panel == shown);
}

// Each handled case settles both timers, so at most one of them runs afterwards: Timer1 for Ports
// and Terminal, Timer2 for Interface, none for the rest.
void TForm1::TabControl1Change()
{
    switch (TabControl1->currentIndex()) {
    case TabStart:
        ShowPanel(PanelStart);
        Timer1->stop();
        Timer2->stop();
        break;
    case TabProgram:
        ShowPanel(PanelProgram);
        Timer1->stop();
        Timer2->stop();
        break;
    case TabPower:
        ShowPanel(PanelPower);
        Timer1->stop();
        Timer2->stop();
        break;
    case TabUpload:
        ShowPanel(PanelUpload);
        // The upload reads the bootloader's greeting and echoes from the same receive buffer that
        // the receive poll empties; a tick in between could take an answer and fail the page.
        Timer1->stop();
        Timer2->stop();
        break;
    case TabPorts:
        ShowPanel(PanelPorts);
        // The Ports tab needs the receive poll too, since that also reads the CTS state for
        // CheckBoxCTS.
        Run(Timer1);
        Timer2->stop();
        break;
    case TabTerminal:
        ShowPanel(PanelTerminal);
        ClearClick();  // a fresh display: memos empty, line indices 0
        // Drops what arrived while another tab was open. Otherwise 200 old bytes, below the poll's
        // purge limit of 500, would appear in the fresh memos at the first tick.
        ClearBuffer();
        Run(Timer1);
        Timer2->stop();
        break;
    case TabInterface:
        ShowPanel(PanelInterface);
        Timer1->stop();
        ClearBuffer();
        // Each box that was ticked runs its handler and sends its commands.
        for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6})
            box->setChecked(false);
        // Started last: the boxes' handlers run inside setChecked, so their commands come before
        // the first tick.
        Run(Timer2);
        break;
    case TabScope:
        ShowPanel(PanelOszi);
        // The timers stop first: a tab chosen while messages are processed
        // below starts its own timer, and it must keep it.
        Timer1->stop();
        Timer2->stop();
        // Let the panel paint itself before the frame goes on it.
        QCoreApplication::processEvents();
        // If another tab was chosen during processEvents, its case has already run in full; the
        // drawing below then leaves its panel and timer alone.
        PaintBox1->SetPenColor(Qt::black);
        PaintBox1->SetBrushColor(Qt::white);
        PaintBox1->Rectangle(0, 0, PaintBox1->width(), PaintBox1->height());
        break;
    default:
        break;
    }
}

void TForm1::ComClick(int n)
{
    ChoosePort(n, kKorvatestPort);
    // The mark comes from CheckedPort(), not from n, so the menu follows the port selection as it
    // stands after the choice.
    MainMenu1->ShowChecked(CheckedPort());
    if (const QString told = PortOpenMessage(n); !told.isEmpty()) ShowMessage(told);
}

void TForm1::beenden1Click()
{
    WritePortSetting();
    close();
}

void TForm1::ber1Click()
{
    ShowMessage(QString::fromUtf8("korvatest, Version %1: VORTELL QT417 Prog + Test").arg(ToolVersion()));
}

// Closing by the window's frame does not pass through beenden1Click, so the setting is written
// here as well. The menu's way out writes it twice, as close() leads here.
void TForm1::closeEvent(QCloseEvent* event)
{
    WritePortSetting();  // the port stays as it is until the program ends
    event->accept();
}

// Callers may pass any result, as None shows nothing. A detail given by the caller wins; only a
// lost port without one is explained by the serial unit's own reason.
void TForm1::TellFailure(Failure failure, const std::string& detail)
{
    if (failure == Failure::None) return;
    std::string d = detail;
    if (failure == Failure::PortGone && d.empty()) d = ComFaultReason();
    ShowMessage(QString::fromStdString(FailureAdvice(failure, d)));
}

void TForm1::ShowMessage(const QString& text)
{
    ShowToolMessage(this, text);
}
