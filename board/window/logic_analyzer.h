// "Logikanalysator": the board window's tab that shows PB0..PB4 and the
// supply over board time from the board's pin record (board/pin_record.h):
// live, or paused (the display stands; the chip runs on); zoom and scroll
// in time; two cursors (left click A, right click B; the row clicked is the
// channel measured) with Δt, and frequency and duty of the pulse under A;
// a trigger on a rising or falling edge of a chosen channel, once or
// repeated; the shown span exported as VCD or CSV. The numbers come from
// board/pin_analysis.h, the drawing's columns from board/analyzer_view.h.
#pragma once

#include "board/analyzer_view.h"
#include "board/pin_analysis.h"
#include "board/pin_record.h"

#include <QWidget>

class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QScrollBar;
class VirtualBoard;
class AnalyzerTraces;

class LogicAnalyzer : public QWidget {
    Q_OBJECT
public:
    explicit LogicAnalyzer(VirtualBoard& board, QWidget* parent = nullptr);

    // Follows the board (while running) and redraws; the board window's
    // timer calls it while the tab is shown.
    void Refresh();

    // The display stands (a copy of the record then) or follows the board.
    void Pause();
    void Resume();
    bool Paused() const { return paused_; }
    // The span shown (one of ZoomSpans()) and where it starts (pauses).
    void SetSpan(BoardNs span);
    void ShowFrom(BoardNs start);
    // Cursor A and B (-1: none) and the channel measured under A.
    void SetCursors(BoardNs a, BoardNs b, int channel);
    const AnalyzerView& View() const { return view_; }
    // The shown span as a VCD or CSV file, replaced whole; false with the
    // reason in German.
    bool Export(const QString& path, bool vcd, QString& error);

    QPushButton* RunPause = nullptr;
    QPushButton* ZoomIn = nullptr;
    QPushButton* ZoomOut = nullptr;
    QLabel* SpanText = nullptr;
    QScrollBar* Scroll = nullptr;
    QComboBox* TriggerMode = nullptr;   // aus, einmal, wiederholt
    QComboBox* TriggerChannel = nullptr;
    QComboBox* TriggerEdge = nullptr;   // steigend, fallend
    QPushButton* Arm = nullptr;         // a single trigger armed again
    QLabel* TriggerState = nullptr;
    QLabel* CursorA = nullptr;
    QLabel* CursorB = nullptr;
    QLabel* DeltaT = nullptr;
    QLabel* Frequency = nullptr;
    QLabel* Duty = nullptr;
    QPushButton* ExportVcd = nullptr;
    QPushButton* ExportCsv = nullptr;

    static const char* ChannelName(int channel);

private:
    friend class AnalyzerTraces;
    const PinRecord& Shown() const;
    BoardNs ShownNow() const { return paused_ ? frozenNow_ : liveNow_; }
    void Follow();
    void Redraw();
    void ShowNumbers();
    void UpdateScroll();
    void Zoom(int steps);
    void Scrolled(int value);
    void ArmTrigger();
    void RunExportDialog(bool vcd);
    void Clicked(BoardNs at, int channel, bool cursorB);

    VirtualBoard& board_;
    AnalyzerTraces* traces_ = nullptr;
    QFileDialog* dialog_ = nullptr;
    PinRecord frozen_;
    bool paused_ = false;
    BoardNs frozenNow_ = 0;
    BoardNs liveNow_ = 0;
    AnalyzerView view_;
    BoardNs cursorA_ = -1, cursorB_ = -1;
    int channel_ = 0;
    BoardNs armedAt_ = 0;
    BoardNs scrollFrom_ = 0, scrollStep_ = 1;
    bool scrolling_ = false;   // the scroll bar set from code
};
