#include "ispprog/ui/window_ui.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

void MemoListing::Clear()
{
    memo_->clear();
    appended_ = false;
}

bool MemoListing::HasLines() const { return appended_ || !memo_->document()->isEmpty(); }

void MemoListing::Append(const std::string& line)
{
    QTextCursor c(memo_->document());
    c.movePosition(QTextCursor::End);
    if (HasLines()) c.insertBlock();
    c.insertText(QString::fromStdString(line));
    appended_ = true;
}

void MemoListing::AddToLast(const std::string& text)
{
    QTextCursor c(memo_->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QString::fromStdString(text));
    appended_ = true;
}

int MemoListing::Count() const { return HasLines() ? memo_->document()->blockCount() : 0; }
