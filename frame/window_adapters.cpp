#include "frame/window_adapters.h"

#include "frame/cli_messages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextDocument>

WindowSequenceUi::WindowSequenceUi(QWidget* window, QLineEdit* status, QProgressBar* progress,
                                   std::function<void(const QString&)> message)
    : busy_(window), status_(status), progress_(progress), message_(std::move(message))
{
    Repaint();  // a dialog closed just before leaves no trace over the windows
}

void WindowSequenceUi::Repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void WindowSequenceUi::SetMax(int max)
{
    if (progress_) progress_->setMaximum(max);
}

void WindowSequenceUi::SetPosition(int position)
{
    if (progress_) progress_->setValue(position);
    Repaint();
}

void WindowSequenceUi::SetStatus(const std::string& text)
{
    if (status_) status_->setText(QString::fromStdString(text));
}

void WindowSequenceUi::ProcessMessages() { QCoreApplication::processEvents(); }

void WindowSequenceUi::ShowMessage(const std::string& text)
{
    // German throughout: the system's reasons too, where its words are English.
    if (message_) message_(QString::fromStdString(GermanSystemWords(text)));
}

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

QFont ListingFont()
{
    QFont font;
    font.setFamilies({"Courier", "Courier New", "DejaVu Sans Mono"});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

std::string FileLayerName(const QString& fileName)
{
#ifdef Q_OS_WIN
    return fileName.toUtf8().toStdString();
#else
    return QFile::encodeName(fileName).toStdString();
#endif
}
