// A port that records every operation, with the time that passed between
// operations, as one compact trace string:
//   "R1 +100 D1 +0.11 T1 +0.11 C0 T0 W41 r69 r- P Q3 ..."
// R/D/T = RTS/DTR/break set (1) or cleared (0); C = CTS read (value);
// W = byte written (hex); r = byte read (hex, '-' for a time-out);
// P = purge; Q = queue count asked; +ms = time passed since the last event.
// The trace starts when the open is done (its last step sets the
// time-outs): the lines it clears before that show in the line state only.
// On request the clock's busy waits and sleeps enter it too ("spin", "sleep").
#pragma once

#include "serial/clock.h"
#include "serial/port_backend.h"
#include "serial/serial_line.h"
#include "tests/support/recording_clock.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

struct RecordingLog {
    std::string trace;
    double last = 0;             // time of the last event, ms
    std::deque<int> rx;          // bytes the "board" has ready for reading
    std::function<int()> cts;    // CTS level; null: always off
    bool dtr = false, rts = false, brk = false;
    long baud = 0;
    int readMs = 0, writeMs = 0;
    bool failing = false;        // every operation fails (device gone: EIO)
    AdapterKind adapter = AdapterKind::Native;   // what the port says is behind it
    std::string openNote;        // what the port tells once it is open
    int opens = 0;
};

// Appends one event at the time now, after the time passed since the last.
void AddEvent(RecordingLog& log, double now, const std::string& what);

class RecordingPort : public PortBackend {
public:
    RecordingPort(std::shared_ptr<RecordingLog> log, VirtualClock& clock);
    // Closing the device ends a break; DTR and RTS stay as they are, the
    // next open's clearing calls are recorded like any other.
    ~RecordingPort() override;
    PortStatus Configure(long baud) override;
    void SetTimeouts(int readMs, int writeMs) override;
    PortStatus Write(std::uint8_t value) override;
    PortStatus Read(int& byte) override;
    PortStatus Purge() override;
    PortStatus InQueue(int& count) override;
    PortStatus SetDtr(bool on) override;
    PortStatus SetRts(bool on) override;
    PortStatus SetBreak(bool on) override;
    PortStatus GetCts(bool& on) override;
    AdapterKind Adapter() const override { return log_->adapter; }
    std::string OpenNote() const override { return log_->openNote; }

private:
    void Event(const std::string& what)
    {
        if (opened_) AddEvent(*log_, clock_.NowMs(), what);
    }
    std::shared_ptr<RecordingLog> log_;
    VirtualClock& clock_;
    bool opened_ = false;
};

// Installs a virtual clock and the recording port behind every port name
// (the virtual board's name included) for the lifetime of the object.
class FakePort {
public:
    FakePort();
    ~FakePort();
    FakePort(const FakePort&) = delete;
    FakePort& operator=(const FakePort&) = delete;

    // The trace since the last call, and forget it.
    std::string Take();
    // Another device behind every port name until the object ends (a
    // stand-in that records into log on clock).
    void UseOpener(const PortOpener& open);
    // Adds a test's own event to the trace ("bar1").
    void Note(const std::string& what);
    // From now on each busy wait and sleep of the clock is an event too.
    void TraceWaits();

    RecordingClock clock;
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();

private:
    ComScope line_;   // ends first: the port closes while the clock exists
};

// "0.11", "100", "2.75": milliseconds as the trace writes them.
std::string FormatMs(double ms);
