// Adapters from the window's widgets to what the core sequences talk to:
// a status field with its progress bar and message box, and the listing memo.
#pragma once

#include "frame/busy_window.h"
#include "isp/flash_image.h"
#include "isp/sequence_ui.h"

class QPlainTextEdit;

// The status field, progress bar and message box of korvaisp's window; the
// window is held while the sequence runs (frame/busy_window.h).
using WindowUi = WindowSequenceUi;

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
