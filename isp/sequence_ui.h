// What a sequence behind a button needs from its window: a status field,
// a progress bar, a message box and "process pending messages". The
// windows, the tests and the command line each supply their own.
#pragma once

#include "isp/flash_image.h"
#include "isp/isp_link.h"

#include <string>

class SequenceUi : public ProgressSink {
public:
    virtual void SetStatus(const std::string& text) = 0;
    virtual void ProcessMessages() = 0;
    virtual void ShowMessage(const std::string& text) = 0;  // modal, waits for OK
    // The language of what it is told: the windows German, the command
    // line the user's.
    virtual bool German() const { return true; }
    // The chip answered only at the slow ISP clock: the windows show the
    // German words given; the command line notes it once a run, in its
    // language, with the step it took.
    virtual void TellSlowClock(const std::string& german) { ShowMessage(german); }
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

// The user's words for a load that did not happen: the file and why (the
// system's reason in the language's words, frame/cli_messages.h).
std::string HexLoadMessage(const std::string& file, const HexLoadResult& result, bool german = true);

// Loads file into the image (listing it when a box is given). A file that
// cannot be opened or is refused changes nothing; the user is told why,
// followed by consequence (a message of the table, "Nothing was
// programmed.", given in the ui's language), and the
// result is false. With needData a file without any data byte (only its
// end record, or address records) is refused the same way. result, when
// given, receives what the reader found.
// lastAddress: as LoadHexFile's.
bool LoadHexOrTell(SequenceUi& ui, const std::string& file, ListingBox* listing,
                   const std::string& consequence, bool needData = false,
                   HexLoadResult* result = nullptr, int lastAddress = kHexLastAddress);
