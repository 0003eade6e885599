// A sequence's view of korvatest's window: a status edit box, a progress
// bar (may be null) and the window's message box; the window is held while
// the sequence runs (frame/busy_window.h).
#pragma once

#include "frame/busy_window.h"

class TForm1;

class FormSequenceUi : public WindowSequenceUi {
public:
    FormSequenceUi(TForm1* form, QLineEdit* status, QProgressBar* progress);
};
