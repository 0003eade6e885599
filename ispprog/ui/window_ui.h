// Adapters from the window's widgets to what the core sequences talk to:
// a status field with its progress bar and message box, and the listing memo.
#pragma once

#include "isp/flash_image.h"
#include "isp/sequence_ui.h"

#include <QString>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

class WindowUi : public SequenceUi {
public:
    WindowUi(QLineEdit* status, QProgressBar* progress,
             std::function<void(const QString&)> message);
    void SetMax(int max) override;
    void SetPosition(int position) override;
    void SetStatus(const std::string& text) override;
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;

private:
    QLineEdit* status_;
    QProgressBar* progress_;  // may be null (Fuses tab)
    std::function<void(const QString&)> message_;
};

class MemoListing : public ListingBox {
public:
    explicit MemoListing(QPlainTextEdit* memo) : memo_(memo) {}
    void Clear() override;
    void Append(const std::string& line) override;
    void AddToLast(const std::string& text) override;
    int Count() const override;

private:
    // An empty memo has no line, but a memo holding one empty line is
    // empty text as well: remember what was appended.
    bool HasLines() const;
    QPlainTextEdit* memo_;
    bool appended_ = false;
};
