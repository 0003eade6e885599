#include "ispprog/ui/window_ui.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextDocument>

WindowUi::WindowUi(QLineEdit* status, QProgressBar* progress,
                   std::function<void(const QString&)> message)
    : status_(status), progress_(progress), message_(std::move(message))
{
}

void WindowUi::SetMax(int max)
{
    if (progress_) progress_->setMaximum(max);
}

void WindowUi::SetPosition(int position)
{
    if (progress_) progress_->setValue(position);
}

void WindowUi::SetStatus(const std::string& text)
{
    if (status_) status_->setText(QString::fromStdString(text));
}

void WindowUi::ProcessMessages() { QCoreApplication::processEvents(); }

void WindowUi::ShowMessage(const std::string& text)
{
    if (message_) message_(QString::fromStdString(text));
}

void MemoListing::Clear() { memo_->clear(); }

void MemoListing::Append(const std::string& line)
{
    memo_->appendPlainText(QString::fromStdString(line));
}

void MemoListing::AddToLast(const std::string& text)
{
    QTextCursor c(memo_->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QString::fromStdString(text));
}

int MemoListing::Count() const
{
    const QTextDocument* d = memo_->document();
    return d->isEmpty() ? 0 : d->blockCount();
}
