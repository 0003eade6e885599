// The windows' widgets as what the core sequences talk to, the same for
// both tools: a status field, progress bar and message box for a sequence,
// and a memo as the hex listing's box.
#pragma once

#include "frame/busy_window.h"
#include "isp/flash_image.h"
#include "isp/sequence_ui.h"

#include <QFont>
#include <QString>
#include <functional>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QWidget;

// A status field and a progress bar (either may be null), the window's
// message box, and message processing that only repaints: the window is
// held while the sequence runs (frame/busy_window.h), and the serial line
// unit's event pass lets both windows paint and run their timers between
// the line operations. When the sequence starts and at each progress step,
// pending repaints run at once, so that the bar shows each step.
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
    static void Repaint();
    BusyWindow busy_;
    QLineEdit* status_;
    QProgressBar* progress_;
    std::function<void(const QString&)> message_;
};

// A memo as the listing box of a HEX load. Its lines are the document's
// blocks, whatever wrote them; only an empty document is ambiguous (no line,
// or one empty line), and that is told by what was appended since Clear.
class MemoListing : public ListingBox {
public:
    explicit MemoListing(QPlainTextEdit* memo) : memo_(memo) {}
    void Clear() override;
    void Append(const std::string& line) override;
    void AddToLast(const std::string& text) override;
    int Count() const override;

private:
    bool HasLines() const;
    QPlainTextEdit* memo_;
    bool appended_ = false;
};

// The listing memos' font: Courier, or where a system has no such font
// (Windows without its raster fonts, a bare font folder) another
// fixed-pitch one, so the hex columns stay aligned.
QFont ListingFont();

// A file name from a dialog as the file layer takes it: UTF-8 on Windows
// (its wide calls take UTF-8, whatever the ANSI code page), the name's own
// bytes elsewhere.
std::string FileLayerName(const QString& fileName);
