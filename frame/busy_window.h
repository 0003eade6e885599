// While a sequence runs in a tool window (program, erase, fuses, install,
// calibration, upload, a scope shot), the window takes
// no new action. Clicks, keys and wheel turns meant for it are dropped:
// not run nested inside the sequence's message processing, and not left
// queued to run after it. Repaints, the progress bar, dialogs the sequence
// opens and other windows (the virtual board's, input included) go on: while
// a window is held, the serial line unit offers an event pass between its
// line operations (serial/serial_line.h). A close asked for meanwhile
// happens when the sequence has ended.
#pragma once

#include <QPointer>

class QWidget;

class BusyWindow {
public:
    explicit BusyWindow(QWidget* window);
    // Drops the input that came meanwhile, then the window takes input
    // again; a close asked for meanwhile is carried out.
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    static bool IsBusy(const QWidget* window);

private:
    QPointer<QWidget> window_;
};
