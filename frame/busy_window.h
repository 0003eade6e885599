// While a sequence runs in a tool window (program, erase, fuses, install,
// calibration, upload, a scope shot, an Interface poll), the window takes
// no new action. Clicks, keys and wheel turns meant for it are dropped:
// not run nested inside the sequence's message processing, and not left
// queued to run after it. Repaints, the progress bar, dialogs the sequence
// opens and other windows (the virtual board's) go on. A close asked for
// meanwhile happens when the sequence has ended.
#pragma once

#include "isp/sequence_ui.h"

#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;
class QProgressBar;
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

// The windows' side of a sequence, the same for both tools: a status field,
// a progress bar (either may be null), the message box, and message
// processing that only repaints while the sequence holds the window.
class WindowSequenceUi : public SequenceUi {
public:
    WindowSequenceUi(QWidget* window, QLineEdit* status, QProgressBar* progress,
                     std::function<void(const QString&)> message);
    void SetMax(int max) override;
    void SetPosition(int position) override;
    void SetStatus(const std::string& text) override;
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;

private:
    BusyWindow busy_;
    QLineEdit* status_;
    QProgressBar* progress_;
    std::function<void(const QString&)> message_;
};
