#include "board/window/board_window.h"

#include "board/analyzer_labels.h"
#include "board/chip_summary.h"
#include "board/jumper_labels.h"
#include "board/running_chip.h"
#include "board/virtual_board.h"
#include "board/window/logic_analyzer.h"
#include "board/window/register_view.h"
#include "board/window/show.h"
#include "board/window_labels.h"
#include "board/window/speed_bar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace board_window;

namespace {

const QColor kFaultColour(200, 0, 0);
const QColor kModelColour(150, 80, 0);   // what the board does not model

QString PageStyle(PageKind kind)
{
    const char* colour = "#eee";
    switch (kind) {
    case PageKind::Erased: colour = "#eee"; break;
    case PageKind::Program: colour = "#9d9"; break;
    case PageKind::Bootloader: colour = "#9bf"; break;
    case PageKind::ResetSlot: colour = "#fc6"; break;
    }
    return QString("QLabel { background: %1; border: 1px solid #888; }").arg(colour);
}

QFont FixedFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Where the system's fixed font is missing, another fixed-pitch one.
    f.setFamilies({f.family(), "DejaVu Sans Mono"});
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(8);
    return f;
}

// While another program (the other tool, a command line) has the board
// open, this tool's copy of it is not the board.
constexpr const char* kElsewhereText =
    "Ein anderes Programm (korvaisp, korvatest oder eine Kommandozeile) hat das Board ge\u00f6ffnet. "
    "Jumper, Adapter und Chip zeigt und bedient dieses Programm. Schlie\u00dfen Sie es dort (oder "
    "warten Sie, bis es fertig ist) und w\u00e4hlen Sie hier im Men\u00fc \"COM\" den Port neu.";

// Asks for the whole content (QScrollArea bounds its hint to a few dozen
// lines), so that the tabs around it ask for that too.
class ContentScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        return widget() ? widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth()) : QScrollArea::sizeHint();
    }
};

}  // namespace

BoardWindow::BoardWindow(VirtualBoard& board, QWidget* parent) : QWidget(parent, Qt::Window), board_(board)
{
    setObjectName("BoardWindow");
    setWindowTitle(QString::fromUtf8(label::kBoardWindow));
    setAttribute(Qt::WA_ShowWithoutActivating);  // the tool keeps the focus

    // The content scrolls when the screen is small (1024 x 768).
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ContentScrollArea(this);
    scroll->setObjectName("BoardScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The board itself first; the instruments in their own tabs.
    Tabs = new QTabWidget(this);
    Tabs->setObjectName("BoardTabs");
    Tabs->setDocumentMode(true);
    Tabs->addTab(scroll, QString::fromUtf8(label::kBoardTab));
    Analyzer = new LogicAnalyzer(board_);
    auto* analyzerScroll = new QScrollArea;   // scrolls as the board's content does
    analyzerScroll->setFrameShape(QFrame::NoFrame);
    analyzerScroll->setWidgetResizable(true);
    analyzerScroll->setWidget(Analyzer);
    Tabs->addTab(analyzerScroll, QString::fromUtf8(label::kAnalyzerTab));
    Registers = new RegisterView(board_);
    Tabs->addTab(Registers, QString::fromUtf8(label::kRegisterTab));
    connect(Tabs, &QTabWidget::currentChanged, this, [this] { Refresh(); });
    outer->addWidget(Tabs);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);
    Elsewhere = new QLabel(QString::fromUtf8(kElsewhereText));
    Elsewhere->setObjectName("HeldElsewhere");
    Elsewhere->setWordWrap(true);
    Elsewhere->setStyleSheet("QLabel { background: #fff3c4; border: 1px solid #c90; padding: 4px; }");
    Elsewhere->hide();
    // Above the scrolling content: it wraps at the window's own width.
    outer->insertWidget(0, Elsewhere);
    // The board's speed, always visible above the content.
    Speed = new SpeedBar(board, this);
    outer->insertWidget(1, Speed);
    connect(Speed, &SpeedBar::changed, this, &BoardWindow::Refresh);
    grid->addWidget(BuildBoardSide(), 0, 0);
    grid->addWidget(BuildChipSide(), 0, 1);
    grid->addWidget(BuildPortB(), 1, 0);
    grid->addWidget(BuildAnalog(), 1, 1);
    grid->addWidget(BuildTraceSide(), 2, 0, 1, 2);
    scroll->setWidget(content);
    content_ = content;

    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &BoardWindow::Refresh);
    Refresh();
}

QWidget* BoardWindow::BuildBoardSide()
{
    auto* side = new QWidget;
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);

    auto* jumper = new QGroupBox("Reset-Jumper");
    JumperBox = jumper;
    auto* jl = new QHBoxLayout(jumper);
    ResGnd = new QRadioButton(label::kResGnd);
    ResGnd->setObjectName("ResGnd");
    ResOpen = new QRadioButton(label::kResOpen);
    ResOpen->setObjectName("ResOpen");
    jl->addWidget(ResGnd);
    jl->addWidget(ResOpen);
    column->addWidget(jumper);
    // Moving the jumper acts at once, as on the board.
    connect(ResGnd, &QRadioButton::toggled, this, [this](bool on) {
        board_.SetResetJumper(on ? ResetJumper::Gnd : ResetJumper::Open);
        Refresh();
    });

    auto* port = new QGroupBox("Port und Versorgung");
    auto* pl = new QGridLayout(port);
    pl->addWidget(new QLabel("Versorgung:"), 0, 0);
    Supply = new QLabel;
    Supply->setObjectName("Supply");
    pl->addWidget(Supply, 0, 1, 1, 3);
    const char* names[4] = {"DTR", "TXD", "RTS", "CTS"};
    const char* roles[4] = {"DTR \u2192 PB0 (MOSI), Versorgung", "TXD/Break \u2192 PB2 (SCK)",
                            "RTS \u2192 Versorgung", "CTS \u2190 PB1 (MISO)"};
    for (int i = 0; i < 4; ++i) {
        Lines[i] = new QLabel;
        Lines[i]->setObjectName(QString("Line") + names[i]);
        Lines[i]->setAlignment(Qt::AlignCenter);
        Lines[i]->setMinimumWidth(54);
        pl->addWidget(Lines[i], 1 + i, 0);
        pl->addWidget(new QLabel(QString::fromUtf8(roles[i])), 1 + i, 1, 1, 3);
    }
    Unplug = new QCheckBox("Adapter abgezogen (Port verschwindet)");
    Unplug->setObjectName("Unplug");
    pl->addWidget(Unplug, 5, 0, 1, 4);
    connect(Unplug, &QCheckBox::toggled, this, [this](bool on) {
        board_.SetUnplugged(on);
        Refresh();
    });
    column->addWidget(port);
    column->addStretch(1);
    return side;
}

QWidget* BoardWindow::BuildChipSide()
{
    auto* chip = ChipBox = new QGroupBox("Chip (ATtiny13)");
    auto* cl = new QGridLayout(chip);
    int row = 0;
    cl->addWidget(new QLabel("Zustand:"), row, 0);
    ChipStateText = new QLabel;
    ChipStateText->setObjectName("ChipState");
    cl->addWidget(ChipStateText, row++, 1);
    cl->addWidget(new QLabel("Signatur:"), row, 0);
    Signature = new QLabel;
    Signature->setObjectName("Signature");
    cl->addWidget(Signature, row++, 1);
    cl->addWidget(new QLabel("Fuses:"), row, 0);
    FuseBytes = new QLabel;
    FuseBytes->setObjectName("FuseBytes");
    cl->addWidget(FuseBytes, row++, 1);
    FuseText = new QLabel;
    FuseText->setObjectName("FuseText");
    cl->addWidget(FuseText, row++, 0, 1, 2);

    FlashTitle = new QLabel("Flash, 32 Seiten zu 16 Worten:");
    cl->addWidget(FlashTitle, row++, 0, 1, 2);
    auto* map = new QWidget;
    auto* ml = new QGridLayout(map);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(2);
    for (int p = 0; p < kFlashPages; ++p) {
        Pages[p] = new QLabel(QString::number(p));
        Pages[p]->setObjectName(QString("Page%1").arg(p));
        Pages[p]->setAlignment(Qt::AlignCenter);
        Pages[p]->setFixedSize(26, 18);
        ml->addWidget(Pages[p], p / 8, p % 8);
    }
    cl->addWidget(map, row++, 0, 1, 2);
    auto* legend = new QHBoxLayout;
    for (PageKind k : {PageKind::Erased, PageKind::Program, PageKind::ResetSlot, PageKind::Bootloader}) {
        auto* box = new QLabel;
        box->setFixedSize(12, 12);
        box->setStyleSheet(PageStyle(k));
        legend->addWidget(box);
        legend->addWidget(new QLabel(k == PageKind::ResetSlot ? "Reset-Sprung" : QString::fromUtf8(PageWords(k))));
    }
    legend->addStretch(1);
    cl->addLayout(legend, row++, 0, 1, 2);
    cl->setRowStretch(row, 1);
    cl->setColumnStretch(1, 1);
    return chip;
}

QWidget* BoardWindow::BuildTraceSide()
{
    auto* box = new QGroupBox("Letzte Ereignisse");
    auto* tl = new QGridLayout(box);
    Events = new QListWidget;
    Events->setObjectName("Events");
    Events->setFont(FixedFont());
    Events->setSelectionMode(QAbstractItemView::NoSelection);
    Events->setFocusPolicy(Qt::NoFocus);
    Events->setMinimumHeight(kTraceLines * QFontMetrics(FixedFont()).height() + 24);
    tl->addWidget(Events, 0, 0, 2, 1);
    FaultCount = new QLabel;
    FaultCount->setObjectName("FaultCount");
    tl->addWidget(FaultCount, 0, 1);
    Faults = new QListWidget;
    Faults->setObjectName("Faults");
    Faults->setFont(FixedFont());
    Faults->setSelectionMode(QAbstractItemView::NoSelection);
    Faults->setFocusPolicy(Qt::NoFocus);
    tl->addWidget(Faults, 1, 1);
    tl->setColumnStretch(0, 1);
    tl->setColumnStretch(1, 1);
    return box;
}

void BoardWindow::TellHeldElsewhere()
{
    QMessageBox box(QMessageBox::Information, "Virtuelles Board",
                    QString::fromUtf8("Es wurde kein neuer Chip eingesetzt: %1").arg(QString::fromUtf8(kElsewhereText)),
                    QMessageBox::Ok, this);
    box.exec();
}

void BoardWindow::Refresh()
{
    const bool elsewhere = board_.HeldElsewhere();
    if (Elsewhere->isHidden() == elsewhere) Elsewhere->setVisible(elsewhere);
    JumperBox->setEnabled(!elsewhere);
    Unplug->setEnabled(!elsewhere);
    const bool gnd = board_.GetResetJumper() == ResetJumper::Gnd;
    if (ResGnd->isChecked() != gnd || ResOpen->isChecked() == gnd) {
        const QSignalBlocker b1(ResGnd), b2(ResOpen);
        ResGnd->setChecked(gnd);
        ResOpen->setChecked(!gnd);
    }
    const bool unplugged = board_.Unplugged();
    if (Unplug->isChecked() != unplugged) {
        const QSignalBlocker b(Unplug);
        Unplug->setChecked(unplugged);
    }
    RefreshLines();
    RefreshChip();
    RefreshPortB();
    RefreshAnalog();
    RefreshTrace();
    if (Analyzer->isVisible()) Analyzer->Refresh();
    if (Tabs->currentWidget() == Registers) Registers->Refresh();   // the board has caught up
    Speed->Refresh();
}

void BoardWindow::RefreshLines()
{
    Show(Supply, QString::fromUtf8(SupplyWords(board_.Rts(), board_.Dtr()).c_str()));
    const bool levels[4] = {board_.Dtr(), board_.Break(), board_.Rts(), board_.Cts()};
    const char* names[4] = {"DTR", "TXD", "RTS", "CTS"};
    for (int i = 0; i < 4; ++i) {
        Show(Lines[i], QString("%1 %2").arg(names[i]).arg(levels[i] ? 1 : 0));
        ShowStyle(Lines[i], LampStyle(levels[i]));
    }
}

void BoardWindow::RefreshChip()
{
    Chip& chip = board_.GetChip();
    const ChipMemory& mem = chip.Memory();
    ChipStateInputs in;
    in.powered = board_.Powered();
    in.resetAtGnd = board_.GetResetJumper() == ResetJumper::Gnd;
    in.ispEnabled = board_.Isp().Enabled();
    in.ispDisabledByFuses = chip.IspDisabled();
    if (RunningChip* runner = board_.Runner()) {
        board_.CatchUp();
        switch (runner->What()) {
        case ChipRun::Off: in.running = RunningProgram::Nothing; break;
        case ChipRun::Starting: in.running = RunningProgram::Starting; break;
        case ChipRun::Sleeping: in.running = RunningProgram::Sleeping; break;
        case ChipRun::Stopped: in.running = RunningProgram::Stopped; break;
        case ChipRun::Running:
            // The bootloader's code lies from 0x300 up (an ATtiny13's).
            in.running = &mem.GetPart() == &Attiny13() && runner->Pc() >= 0x300 ? RunningProgram::Bootloader
                                                                               : RunningProgram::Unknown;
            break;
        }
        in.pc = runner->Pc();
    }
    const ChipState state = StateOf(in);
    QString words = QString::fromUtf8(ChipStateWords(state));
    // Where the program counter is, in 16-byte steps: the area, not a blur.
    if (in.pc >= 0 && (state == ChipState::Running || state == ChipState::Bootloader || state == ChipState::Sleeping))
        words += QString::asprintf(", PC bei 0x%03X", in.pc & ~0x0F);
    Show(ChipStateText, words);
    const Part& part = mem.GetPart();
    const QString name = QString::fromUtf8(part.name.data(), static_cast<qsizetype>(part.name.size()));
    ChipBox->setTitle(QString("Chip (%1)").arg(name));
    Show(Signature, QString::fromStdString(SignatureWords(mem.signature)));
    QString fuses = QString::asprintf("low %02X, high %02X", mem.fuseLow, mem.fuseHigh);
    if (part.fuseBytes > 2) fuses += QString::asprintf(", extended %02X", mem.fuseExtended);
    Show(FuseBytes, fuses);
    const FuseWords w = DecodeFuses(part, mem.FuseValues());
    Show(FuseText, QString::fromUtf8((w.clock + "\n" + w.divider + "\n" + w.brownOut + "\n" + w.selfProgramming +
                                      "\n" + w.resetPin + "\n" + w.debugWire)
                                         .c_str()));
    RefreshPages(mem);
}

void BoardWindow::RefreshPages(const ChipMemory& mem)
{
    const Part& part = mem.GetPart();
    const std::string flash(mem.flash.begin(), mem.flash.end());
    if (flash == flashSeen_) return;
    flashSeen_ = flash;
    // The ATtiny13's 32 pages one by one; another part's flash in 32 regions.
    const bool tiny13 = &part == &Attiny13();
    const PageMap map = tiny13 ? ClassifyPages(mem.flash) : ClassifyRegions(mem.flash);
    const int pagesEach = part.FlashPages() / kFlashPages;
    FlashTitle->setText(tiny13 ? QString::fromUtf8("Flash, 32 Seiten zu 16 Worten:")
                               : QString::fromUtf8("Flash, %1 Seiten zu %2 Worten, je %3 in einem Feld:")
                                     .arg(part.FlashPages())
                                     .arg(part.PageWords())
                                     .arg(pagesEach));
    const int words = part.FlashWords() / kFlashPages;
    for (int p = 0; p < kFlashPages; ++p) {
        ShowStyle(Pages[p], PageStyle(map[p]));
        Pages[p]->setProperty("kind", QString(QChar(PageLetter(map[p]))));
        const QString where = tiny13 ? QString::fromUtf8("Seite %1").arg(p)
                                     : QString::fromUtf8("Seiten %1 bis %2").arg(p * pagesEach).arg((p + 1) * pagesEach - 1);
        Pages[p]->setToolTip(QString::fromUtf8("%1, Worte 0x%2 bis 0x%3: %4")
                                 .arg(where)
                                 .arg(p * words, 3, 16, QChar('0'))
                                 .arg(p * words + words - 1, 3, 16, QChar('0'))
                                 .arg(QString::fromUtf8(PageWords(map[p]))));
    }
}

void BoardWindow::RefreshTrace()
{
    const Trace& trace = board_.GetTrace();
    const auto& events = trace.Events();
    const BoardNs last = events.empty() ? -1 : events.back().at;
    if (events.size() != eventsSeen_ || last != lastEvent_) {
        eventsSeen_ = events.size();
        lastEvent_ = last;
        Events->clear();
        // What is not modelled stays at the top once it is older than the
        // last events: each such sentence once in the list (its newest), up
        // to half the list; the last events fill the rest.
        std::size_t from = 0;
        std::vector<const TraceEvent*> pinned;
        for (std::size_t kept = 0;;) {
            from = events.size() > kTraceLines - kept ? events.size() - (kTraceLines - kept) : 0;
            std::vector<std::string_view> said;
            for (std::size_t i = from; i < events.size(); ++i)
                if (events[i].kind == TraceKind::Model) said.push_back(events[i].text);
            pinned.clear();
            const auto& models = trace.Models();
            for (auto m = models.rbegin(); m != models.rend() && pinned.size() < kTraceLines / 2; ++m) {
                if (std::find(said.begin(), said.end(), m->text) != said.end()) continue;
                said.push_back(m->text);
                pinned.insert(pinned.begin(), &*m);
            }
            if (pinned.size() <= kept) break;   // fewer rows left for the last events pin no more
            kept = pinned.size();
        }
        const auto line = [this](const TraceEvent& e) {
            if (e.shown.empty()) return new QListWidgetItem(QString::fromStdString(Trace::Line(e)), Events);
            auto* item = new QListWidgetItem(QString::asprintf("%.3f ", e.Ms()) + QString::fromStdString(e.shown), Events);
            item->setForeground(kModelColour);
            return item;
        };
        for (const TraceEvent* e : pinned) line(*e);
        for (std::size_t i = from; i < events.size(); ++i) {
            auto* item = line(events[i]);
            if (events[i].kind == TraceKind::Fault) item->setForeground(kFaultColour);
        }
        Events->scrollToBottom();
    }
    const auto& faults = trace.Faults();
    if (trace.FaultCount() != faultsSeen_ || FaultCount->text().isEmpty()) {
        faultsSeen_ = trace.FaultCount();
        Show(FaultCount, QString("Fehler des Boards: %1").arg(trace.FaultCount()));
        ShowStyle(FaultCount, faults.empty() ? QString() : QString("QLabel { color: #c00; font-weight: bold; }"));
        Faults->clear();
        const std::size_t from = faults.size() > kFaultLines ? faults.size() - kFaultLines : 0;
        for (std::size_t i = from; i < faults.size(); ++i) {
            auto* item = new QListWidgetItem(QString::fromStdString(Trace::Line(faults[i])), Faults);
            item->setForeground(kFaultColour);
            item->setToolTip(item->text());
        }
        Faults->scrollToBottom();
    }
}

void BoardWindow::showEvent(QShowEvent* e)
{
    Refresh();
    timer_->start();
    QWidget::showEvent(e);
}

void BoardWindow::hideEvent(QHideEvent* e)
{
    timer_->stop();
    QWidget::hideEvent(e);
}

void BoardWindow::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    if (e->isAccepted()) emit closed();
}

QSize BoardWindow::sizeHint() const
{
    // The whole content without scroll bars, where the screen has room.
    if (!content_) return QWidget::sizeHint();
    QSize size = Tabs->sizeHint();
    size.rheight() += Speed->sizeHint().height();   // the bar above the tabs
    return size;
}
