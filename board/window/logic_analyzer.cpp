#include "board/window/logic_analyzer.h"

#include "board/analyzer_labels.h"
#include "board/pin_export.h"
#include "board/virtual_board.h"
#include "board/window/show.h"
#include "files/replace_file.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace board_window;

namespace {

constexpr int kNameWidth = 34;   // the channel names left of the traces
constexpr int kRowHeight = 30;
constexpr int kAxisHeight = 18;
const QColor kTraceColour(0, 120, 0);
const QColor kCursorAColour(30, 90, 220);
const QColor kCursorBColour(220, 120, 0);

QString Words(const std::string& s) { return QString::fromUtf8(s.c_str()); }

}  // namespace

// The traces: one row per channel, the time axis below, the cursors.
class AnalyzerTraces : public QWidget {
public:
    explicit AnalyzerTraces(LogicAnalyzer& owner) : owner_(owner)
    {
        setObjectName("AnalyzerTraces");
        setMinimumSize(240, kRecordedChannels * kRowHeight + kAxisHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setCursor(Qt::CrossCursor);
    }
    int TraceWidth() const { return std::max(1, width() - kNameWidth); }
    QSize sizeHint() const override { return {400, kRecordedChannels * kRowHeight + kAxisHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override
    {
        const int x = static_cast<int>(e->position().x()) - kNameWidth;
        if (x < 0) return;
        const int row = std::clamp(static_cast<int>(e->position().y()) / RowHeight(), 0, kRecordedChannels - 1);
        owner_.Clicked(owner_.view_.AtX(x), row, e->button() == Qt::RightButton);
    }

private:
    int RowHeight() const { return std::max(16, (height() - kAxisHeight) / kRecordedChannels); }
    LogicAnalyzer& owner_;
};

void AnalyzerTraces::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const AnalyzerView& view = owner_.view_;
    const int rowH = RowHeight();
    const std::vector<ColumnLevels> cols = Columns(owner_.Shown(), view, owner_.ShownNow());
    for (int c = 0; c < kRecordedChannels; ++c) {
        const int top = c * rowH;
        p.setPen(c == owner_.channel_ ? Qt::black : Qt::darkGray);
        p.drawText(QRect(2, top, kNameWidth - 4, rowH), Qt::AlignVCenter | Qt::AlignLeft,
                   LogicAnalyzer::ChannelName(c));
        p.setPen(QColor(235, 235, 235));
        p.drawLine(kNameWidth, top + rowH - 1, width(), top + rowH - 1);
        const int margin = std::max(4, rowH / 5);
        const int hi = top + margin, lo = top + rowH - 1 - margin;
        // Runs of one state: a level as one line, both levels (faster than
        // a pixel) as one filled block, an edge between two runs.
        std::vector<QLine> lines;
        const auto stateAt = [&](std::size_t x) {   // 1 low, 2 high, 3 both, 0 nothing
            return ((cols[x].low >> c) & 1) | (((cols[x].high >> c) & 1) << 1);
        };
        int prev = 0;
        for (std::size_t x = 0; x < cols.size();) {
            const int state = stateAt(x);
            std::size_t end = x + 1;
            while (end < cols.size() && stateAt(end) == state) ++end;
            const int x0 = kNameWidth + static_cast<int>(x), x1 = kNameWidth + static_cast<int>(end) - 1;
            if (prev && state && state != prev) lines.emplace_back(x0, hi, x0, lo);
            if (state == 1) lines.emplace_back(x0, lo, x1, lo);
            if (state == 2) lines.emplace_back(x0, hi, x1, hi);
            if (state == 3) p.fillRect(x0, hi, x1 - x0 + 1, lo - hi + 1, kTraceColour);
            prev = state;
            x = end;
        }
        p.setPen(QPen(kTraceColour, 1));
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    // The time axis: a tick every tenth of the span, every second labelled.
    const int axis = kRecordedChannels * rowH;
    p.setPen(Qt::gray);
    p.drawLine(kNameWidth, axis, width(), axis);
    const BoardNs tick = std::max<BoardNs>(view.span / 10, 1);
    const BoardNs first = (view.start / tick + (view.start > 0 ? 1 : 0)) * tick;
    for (BoardNs t = std::max<BoardNs>(first, 0); t <= view.End(); t += tick) {
        const int x = kNameWidth + view.XOf(t);
        p.setPen(QColor(225, 225, 225));
        p.drawLine(x, 0, x, axis);
        p.setPen(Qt::darkGray);
        p.drawLine(x, axis, x, axis + 3);
        if ((t / tick) % 2 == 0 && x + 70 < width())
            p.drawText(QRect(x + 2, axis + 1, 90, kAxisHeight - 1), Qt::AlignLeft | Qt::AlignTop, Words(DurationWords(t)));
    }
    const auto cursor = [&](BoardNs at, const QColor& colour, const char* name) {
        if (at < view.start || at > view.End()) return;
        const int x = kNameWidth + view.XOf(at);
        p.setPen(QPen(colour, 1, Qt::DashLine));
        p.drawLine(x, 0, x, axis);
        p.setPen(colour);
        p.drawText(x + 2, 10, name);
    };
    cursor(owner_.cursorA_, kCursorAColour, "A");
    cursor(owner_.cursorB_, kCursorBColour, "B");
}

const char* LogicAnalyzer::ChannelName(int channel)
{
    static const char* const kNames[kRecordedChannels] = {"PB0", "PB1", "PB2", "PB3", "PB4", "VCC"};
    return channel >= 0 && channel < kRecordedChannels ? kNames[channel] : "";
}

LogicAnalyzer::LogicAnalyzer(VirtualBoard& board, QWidget* parent) : QWidget(parent), board_(board)
{
    setObjectName("LogicAnalyzer");
    view_.span = 2 * kNsPerSecond;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);

    auto* controls = new QHBoxLayout;
    RunPause = new QPushButton(label::kAnalyzerPause);
    RunPause->setObjectName("AnalyzerRunPause");
    RunPause->setToolTip(QString::fromUtf8("Hält nur die Anzeige an; der Chip läuft weiter."));
    ZoomIn = new QPushButton("+");
    ZoomIn->setObjectName("AnalyzerZoomIn");
    ZoomIn->setToolTip(QString::fromUtf8("Kürzere Zeitspanne (hineinzoomen)"));
    ZoomOut = new QPushButton(QString::fromUtf8("\u2212"));
    ZoomOut->setObjectName("AnalyzerZoomOut");
    ZoomOut->setToolTip(QString::fromUtf8("Längere Zeitspanne (herauszoomen)"));
    for (QPushButton* b : {ZoomIn, ZoomOut}) b->setFixedWidth(30);
    SpanText = new QLabel;
    SpanText->setObjectName("AnalyzerSpan");
    controls->addWidget(RunPause);
    controls->addWidget(ZoomIn);
    controls->addWidget(ZoomOut);
    controls->addWidget(SpanText, 1);
    column->addLayout(controls);
    auto* exports = new QHBoxLayout;
    exports->addWidget(new QLabel("Angezeigte Zeitspanne speichern:"));
    exports->addStretch(1);
    ExportVcd = new QPushButton(QString::fromUtf8(label::kAnalyzerVcd));
    ExportVcd->setObjectName("AnalyzerExportVcd");
    ExportCsv = new QPushButton(QString::fromUtf8(label::kAnalyzerCsv));
    ExportCsv->setObjectName("AnalyzerExportCsv");
    for (QPushButton* b : {ExportVcd, ExportCsv})
        b->setToolTip(QString::fromUtf8("Speichert die angezeigte Zeitspanne."));
    exports->addWidget(ExportVcd);
    exports->addWidget(ExportCsv);

    auto* trigger = new QHBoxLayout;
    trigger->addWidget(new QLabel("Trigger:"));
    TriggerMode = new QComboBox;
    TriggerMode->setObjectName("AnalyzerTriggerMode");
    TriggerMode->addItems({"aus", "einmal", "wiederholt"});
    TriggerChannel = new QComboBox;
    TriggerChannel->setObjectName("AnalyzerTriggerChannel");
    for (int c = 0; c < kRecordedChannels; ++c) TriggerChannel->addItem(ChannelName(c));
    TriggerEdge = new QComboBox;
    TriggerEdge->setObjectName("AnalyzerTriggerEdge");
    TriggerEdge->addItems({"steigend", "fallend"});
    TriggerEdge->setToolTip("Flanke, auf die der Trigger wartet");
    Arm = new QPushButton("Neu scharf");
    Arm->setObjectName("AnalyzerArm");
    Arm->setToolTip(QString::fromUtf8("Wartet auf die nächste Flanke (Trigger \u201eeinmal\u201c)."));
    TriggerState = new QLabel;
    TriggerState->setObjectName("AnalyzerTriggerState");
    trigger->addWidget(TriggerMode);
    trigger->addWidget(TriggerChannel);
    trigger->addWidget(TriggerEdge);
    trigger->addWidget(Arm);
    trigger->addWidget(TriggerState, 1);
    column->addLayout(trigger);

    traces_ = new AnalyzerTraces(*this);
    column->addWidget(traces_, 1);
    Scroll = new QScrollBar(Qt::Horizontal);
    Scroll->setObjectName("AnalyzerScroll");
    column->addWidget(Scroll);

    auto* numbers = new QGridLayout;
    CursorA = new QLabel;
    CursorA->setObjectName("AnalyzerCursorA");
    CursorB = new QLabel;
    CursorB->setObjectName("AnalyzerCursorB");
    DeltaT = new QLabel;
    DeltaT->setObjectName("AnalyzerDeltaT");
    Frequency = new QLabel;
    Frequency->setObjectName("AnalyzerFrequency");
    Duty = new QLabel;
    Duty->setObjectName("AnalyzerDuty");
    for (QLabel* l : {CursorA, CursorB, DeltaT, Frequency, Duty}) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CursorA->setStyleSheet(QString("QLabel { color: %1; }").arg(kCursorAColour.name()));
    CursorB->setStyleSheet(QString("QLabel { color: %1; }").arg(kCursorBColour.name()));
    numbers->addWidget(CursorA, 0, 0);
    numbers->addWidget(CursorB, 0, 1);
    numbers->addWidget(DeltaT, 0, 2);
    numbers->addWidget(Frequency, 1, 0, 1, 3);
    numbers->addWidget(Duty, 2, 0, 1, 3);
    column->addLayout(numbers);
    auto* hint = new QLabel(QString::fromUtf8(
        "Linksklick setzt Cursor A, Rechtsklick Cursor B; die angeklickte Zeile ist der gemessene Kanal."));
    hint->setWordWrap(true);
    hint->setStyleSheet("QLabel { color: #666; }");
    column->addWidget(hint);
    column->addLayout(exports);
    // Long texts wrap: the tab is never wider than the board's own.
    for (QLabel* l : {SpanText, TriggerState, CursorA, CursorB, DeltaT, Frequency, Duty}) l->setWordWrap(true);

    connect(RunPause, &QPushButton::clicked, this, [this] { paused_ ? Resume() : Pause(); });
    connect(ZoomIn, &QPushButton::clicked, this, [this] { Zoom(-1); });
    connect(ZoomOut, &QPushButton::clicked, this, [this] { Zoom(1); });
    connect(Scroll, &QScrollBar::valueChanged, this, &LogicAnalyzer::Scrolled);
    connect(TriggerMode, &QComboBox::currentIndexChanged, this, [this] { ArmTrigger(); });
    connect(TriggerChannel, &QComboBox::currentIndexChanged, this, [this] { ArmTrigger(); });
    connect(TriggerEdge, &QComboBox::currentIndexChanged, this, [this] { ArmTrigger(); });
    connect(Arm, &QPushButton::clicked, this, [this] { ArmTrigger(); });
    connect(ExportVcd, &QPushButton::clicked, this, [this] { RunExportDialog(true); });
    connect(ExportCsv, &QPushButton::clicked, this, [this] { RunExportDialog(false); });
    Arm->setEnabled(false);
    Refresh();
}

const PinRecord& LogicAnalyzer::Shown() const { return paused_ ? frozen_ : board_.Record(); }

void LogicAnalyzer::Refresh()
{
    if (!paused_) {
        board_.CatchUp();
        liveNow_ = board_.Now();
        Follow();
    }
    Redraw();
}

// Where the live view stands: the newest span, or at the trigger's edge.
void LogicAnalyzer::Follow()
{
    const PinRecord& record = board_.Record();
    const int mode = TriggerMode->currentIndex();
    const int channel = TriggerChannel->currentIndex();
    const Edge edge = TriggerEdge->currentIndex() == 0 ? Edge::Rising : Edge::Falling;
    const BoardNs after = view_.span - view_.span / 10;   // shown after the edge
    view_.start = liveNow_ - view_.span;
    if (mode == 0) {
        Show(TriggerState, "");
        return;
    }
    // The newest edge (repeated) or the first since arming (single) with a
    // whole span after it.
    const BoardNs at = mode == 2 ? LastEdgeAtOrBefore(record, channel, edge, liveNow_ - after)
                                 : FirstEdgeAfter(record, channel, edge, armedAt_);
    if (at < 0 || at + after > liveNow_) {
        Show(TriggerState, QString::fromUtf8("wartet auf die Flanke \u2026"));
        return;
    }
    view_.start = TriggeredViewStart(at, view_.span);
    Show(TriggerState, QString::fromUtf8("ausgelöst bei %1").arg(Words(DurationWords(at))));
    if (mode == 1) Pause();   // a single trigger holds what it caught
}

void LogicAnalyzer::ArmTrigger()
{
    armedAt_ = board_.Now();
    Arm->setEnabled(TriggerMode->currentIndex() == 1);
    if (TriggerMode->currentIndex() != 0 && paused_) Resume();
    Refresh();
}

void LogicAnalyzer::Pause()
{
    if (paused_) return;
    board_.CatchUp();
    frozen_ = board_.Record();
    frozen_.onChange = nullptr;   // the copy writes no file
    frozenNow_ = std::max(liveNow_, board_.Now());
    paused_ = true;
    RunPause->setText(label::kAnalyzerResume);
    Redraw();
}

void LogicAnalyzer::Resume()
{
    if (!paused_) return;
    paused_ = false;
    frozen_.Clear();
    armedAt_ = board_.Now();   // a single trigger waits for the next edge
    RunPause->setText(label::kAnalyzerPause);
    Refresh();
}

void LogicAnalyzer::SetSpan(BoardNs span)
{
    const BoardNs centre = view_.start + view_.span / 2;
    view_.span = std::max<BoardNs>(span, 1);
    if (paused_) view_.start = centre - view_.span / 2;
    Refresh();
}

void LogicAnalyzer::Zoom(int steps)
{
    const std::vector<BoardNs>& spans = ZoomSpans();
    const auto it = std::lower_bound(spans.begin(), spans.end(), view_.span);
    const int i = static_cast<int>(it - spans.begin()) + steps;
    SetSpan(spans[static_cast<std::size_t>(std::clamp(i, 0, static_cast<int>(spans.size()) - 1))]);
}

void LogicAnalyzer::ShowFrom(BoardNs start)
{
    Pause();
    view_.start = start;
    Redraw();
}

void LogicAnalyzer::Scrolled(int value)
{
    if (scrolling_) return;
    ShowFrom(scrollFrom_ + static_cast<BoardNs>(value) * scrollStep_);
}

void LogicAnalyzer::UpdateScroll()
{
    // Over what the record holds, in fiftieths of the span.
    const PinRecord& record = Shown();
    scrollStep_ = std::max<BoardNs>(view_.span / 50, 1);
    scrollFrom_ = std::min(record.From(), view_.start);
    const BoardNs last = std::max(ShownNow() - view_.span, view_.start);
    scrolling_ = true;
    Scroll->setRange(0, static_cast<int>(std::min<BoardNs>((last - scrollFrom_) / scrollStep_, 1 << 30)));
    Scroll->setPageStep(50);
    Scroll->setSingleStep(5);
    Scroll->setValue(static_cast<int>((view_.start - scrollFrom_) / scrollStep_));
    scrolling_ = false;
}

void LogicAnalyzer::SetCursors(BoardNs a, BoardNs b, int channel)
{
    cursorA_ = a;
    cursorB_ = b;
    channel_ = std::clamp(channel, 0, kRecordedChannels - 1);
    Redraw();
}

void LogicAnalyzer::Clicked(BoardNs at, int channel, bool cursorB)
{
    if (cursorB)
        cursorB_ = at;
    else {
        cursorA_ = at;
        channel_ = channel;
    }
    Redraw();
}

void LogicAnalyzer::Redraw()
{
    view_.width = traces_->TraceWidth();
    Show(SpanText, QString::fromUtf8("Zeitspanne %1%2")
                       .arg(Words(DurationWords(view_.span)))
                       .arg(paused_ ? QString::fromUtf8(", angehalten") : QString()));
    UpdateScroll();
    ShowNumbers();
    traces_->update();
}

void LogicAnalyzer::ShowNumbers()
{
    const auto at = [](BoardNs t) { return t < 0 ? QString::fromUtf8("\u2013") : Words(DurationWords(t)); };
    Show(CursorA, QString("A: %1").arg(at(cursorA_)));
    Show(CursorB, QString("B: %1").arg(at(cursorB_)));
    Show(DeltaT, cursorA_ >= 0 && cursorB_ >= 0
                     ? QString::fromUtf8("\u0394t (B \u2212 A): %1").arg(Words(DurationWords(cursorB_ - cursorA_)))
                     : QString::fromUtf8("\u0394t: \u2013"));
    const Pulse pulse = cursorA_ >= 0 ? PulseAt(Shown(), channel_, cursorA_) : Pulse{};
    if (pulse.found && pulse.nextRise <= ShownNow()) {
        Show(Frequency, QString::fromUtf8("%1 unter A: Periode %2, Frequenz %3")
                            .arg(ChannelName(channel_), Words(DurationWords(pulse.Period())),
                                 Words(FrequencyWords(pulse.Hz()))));
        Show(Duty, QString::fromUtf8("Tastgrad %1").arg(Words(DutyWords(pulse.Duty()))));
    } else {
        Show(Frequency, QString::fromUtf8("%1 unter A: keine ganze Periode").arg(ChannelName(channel_)));
        Show(Duty, QString::fromUtf8("Tastgrad \u2013"));
    }
}

bool LogicAnalyzer::Export(const QString& path, bool vcd, QString& error)
{
    // From where the record is complete: before it nothing is known.
    const std::vector<PinChange> span =
        Shown().Span(std::max(view_.start, Shown().From()), std::min(view_.End(), ShownNow()));
    const std::string text = vcd ? VcdText(span, std::min(view_.End(), ShownNow())) : CsvText(span);
    std::string why;
    if (ReplaceFile(path.toStdString(), text, FileReplace::Always, why)) return true;
    error = QString::fromUtf8("Die Datei wurde nicht geschrieben: %1").arg(QString::fromStdString(why));
    return false;
}

void LogicAnalyzer::RunExportDialog(bool vcd)
{
    // The shown span stays as it is while the dialog is open.
    Pause();
    if (!dialog_) {
        dialog_ = new QFileDialog(this);
        dialog_->setAcceptMode(QFileDialog::AcceptSave);
        dialog_->setFileMode(QFileDialog::AnyFile);
    }
    dialog_->setWindowTitle(vcd ? "VCD exportieren" : "CSV exportieren");
    const QString filter = vcd ? "VCD-Dateien (*.vcd)" : "CSV-Dateien (*.csv)";
    dialog_->setNameFilters({filter, "Alle Dateien (*)"});
    dialog_->selectNameFilter(filter);
    dialog_->setDefaultSuffix(vcd ? "vcd" : "csv");
    dialog_->selectFile(vcd ? "*.vcd" : "*.csv");
    if (dialog_->exec() != QDialog::Accepted || dialog_->selectedFiles().isEmpty()) return;
    QString error;
    if (!Export(dialog_->selectedFiles().first(), vcd, error))
        QMessageBox::warning(this, "Logikanalysator", error);
}
