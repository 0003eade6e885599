// A bootloader stand-in on the recording port, for the upload's sequences:
// it greets with 0x69 when the break is released while the board is
// powered, collects page frames, answers each word of a frame with two
// bytes (the word back) and the frame with its status ('o' written), and
// counts run commands. Attach it to a FakePort before the port is opened.
#pragma once

#include "isp/sequence_ui.h"
#include "tests/support/recording_port.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct BootStub {
    void Attach(FakePort& port);

    bool greets = true;          // answers the entry with 0x69
    bool answers = true;         // answers the words and the frame end
    int status = 'o';            // the page status it answers ('o' written)
    int wrongEcho = -1;          // >= 0: echoes data byte n of the second frame inverted
    int silentAfterFrames = -1;  // >= 0: answers nothing from the frame after that many
    long failAfterWrites = 0;    // > 0: the device vanishes after that many bytes

    std::vector<std::vector<std::uint8_t>> frames;  // 35 bytes each, as received
    int runCommands = 0;
    long writes = 0;

    std::vector<int> Pages() const;  // page number of each frame, in order
};

// Records what the sequence tells its window. On a fake port a message box
// also leaves a mark "<text>" in the trace, so its place among the bytes shows.
struct UploadRecorder : SequenceUi {
    explicit UploadRecorder(FakePort* port = nullptr) : port_(port) {}
    void SetMax(int m) override { max = m; }
    void SetPosition(int p) override { positions.push_back(p); }
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    void ProcessMessages() override { ++processed; }
    void ShowMessage(const std::string& text) override;

    int max = -1;
    std::vector<int> positions;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    int processed = 0;

private:
    FakePort* port_;
};
