// A sequence's view of the window: a status edit box, a progress bar (may
// be null), the window's message box and its pending messages.
#pragma once

#include "isp/sequence_ui.h"

class QLineEdit;
class QProgressBar;
class TForm1;

class FormSequenceUi : public SequenceUi {
public:
    FormSequenceUi(TForm1* form, QLineEdit* status, QProgressBar* progress)
        : form_(form), status_(status), progress_(progress) {}
    void SetMax(int max) override;
    void SetPosition(int position) override;
    void SetStatus(const std::string& text) override;
    void ProcessMessages() override;
    void ShowMessage(const std::string& text) override;

private:
    TForm1* form_;
    QLineEdit* status_;
    QProgressBar* progress_;
};
