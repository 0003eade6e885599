#include "testbench/ui/status_ui.h"

#include "testbench/ui/form.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>

void FormSequenceUi::SetMax(int max)
{
    if (progress_) progress_->setMaximum(max);
}

void FormSequenceUi::SetPosition(int position)
{
    if (progress_) progress_->setValue(position);
}

void FormSequenceUi::SetStatus(const std::string& text)
{
    status_->setText(QString::fromStdString(text));
}

void FormSequenceUi::ProcessMessages() { QCoreApplication::processEvents(); }

void FormSequenceUi::ShowMessage(const std::string& text)
{
    form_->ShowMessage(QString::fromStdString(text));
}
