// What a sequence behind a button needs from its window: a status field,
// a progress bar, a message box and "process pending messages". The
// windows, the tests and the command line each supply their own.
#pragma once

#include "isp/isp_link.h"

#include <string>

class SequenceUi : public ProgressSink {
public:
    virtual void SetStatus(const std::string& text) = 0;
    virtual void ProcessMessages() = 0;
    virtual void ShowMessage(const std::string& text) = 0;  // modal, waits for OK
};

// Does nothing: for callers that only want the sequence's effect.
class SilentUi : public SequenceUi {
public:
    void SetMax(int) override {}
    void SetPosition(int) override {}
    void SetStatus(const std::string&) override {}
    void ProcessMessages() override {}
    void ShowMessage(const std::string&) override {}
};
