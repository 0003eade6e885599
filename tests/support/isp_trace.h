// Test helpers for the programmer's sequences on the recording port: a
// trace with every byte transfer collapsed into its hex value, a chip that
// echoes like the real one, and a SequenceUi that records what it is told.
#pragma once

#include "isp/sequence_ui.h"
#include "tests/support/recording_port.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// "T0 R0 +100 R1 +150 AC 53 00 ...": each IspTransfer (its 8 clock pulses
// with their 0.11 ms waits and the closing DTR on) becomes the byte sent;
// a transfer at the slow pace (0.3 ms waits) becomes "~" and the byte.
std::string CollapseTransfers(const std::string& trace);

// Shift register of the chip in programming mode: while a byte is clocked
// in, the previous byte comes back on CTS (0x53 during Programming
// Enable's third byte, 0xA8 during Write Fuse High bits'). Read Signature
// Byte (0x30) answers with signature's bytes in its fourth byte: the
// ATtiny13's unless a test sets another part's. Bind with Attach;
// failAfterBits > 0 makes the port fail once that many bits passed.
struct EchoChip {
    void Attach(FakePort& port, long failAfterBits = 0);
    int previous = 0, current = 0;
    long bits = 0;
    std::array<std::uint8_t, 3> signature{0x1E, 0x90, 0x07};
    int instruction[4] = {};  // the bytes of the instruction being clocked in
};

struct RecordingUi : SequenceUi {
    void SetMax(int m) override { max = m; }
    void SetPosition(int p) override { positions.push_back(p); }
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    void ProcessMessages() override { ++processed; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    int max = -1;
    std::vector<int> positions;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    int processed = 0;
};
