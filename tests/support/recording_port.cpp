/*
 * Simulates a serial port whose operations change a shared RecordingLog and append events timed by
 * a virtual clock. Each call that returns a PortStatus tests failing first, so a failed one
 * changes no line state and leaves no event. FakePort owns the clock and the log and hands both to
 * each RecordingPort its own opener makes, so the trace and the queued bytes outlive a single open
 * port.
 */
#include "tests/support/recording_port.h"

#include "serial/serial_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

std::string FormatMs(double ms)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", std::round(ms * 1000) / 1000);
    // The dot stops the loop below: 100.000 shrinks to "100." and then to "100", keeping its own
    // zeros, while 0.110 becomes "0.11".
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

namespace {
std::string Hex(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}
}  // namespace

RecordingPort::RecordingPort(std::shared_ptr<RecordingLog> log, VirtualClock& clock)
    : log_(std::move(log)), clock_(clock)
{
    log_->last = clock_.NowMs();
}

RecordingPort::~RecordingPort() { log_->brk = false; }

void AddEvent(RecordingLog& log, double now, const std::string& what)
{
    const double gap = now - log.last;
    std::string& t = log.trace;
    // A gap that rounds to 0 microseconds is left out, yet last still moves on, so such gaps do
    // not add up.
    if (std::round(gap * 1000) > 0) t += (t.empty() ? "+" : " +") + FormatMs(gap);
    t += (t.empty() ? "" : " ") + what;
    log.last = now;
}

PortStatus RecordingPort::Configure(long baud)
{
    if (log_->failing) return EIO;
    log_->baud = baud;
    return 0;
}

void RecordingPort::SetTimeouts(int readMs, int writeMs)
{
    log_->readMs = readMs;
    log_->writeMs = writeMs;
    opened_ = true;
}

PortStatus RecordingPort::Write(std::uint8_t value)
{
    if (log_->failing) return EIO;
    Event("W" + Hex(value));
    return 0;
}

PortStatus RecordingPort::Read(int& byte)
{
    byte = -1;
    if (log_->failing) return EIO;
    if (log_->rx.empty()) {
        // An empty queue costs the full read timeout: with readMs 50 and no time passed before,
        // the trace gains "+50 r-". The status is still 0, with byte left at -1.
        clock_.Advance(log_->readMs);
        Event("r-");
        return 0;
    }
    byte = log_->rx.front();
    log_->rx.pop_front();
    Event("r" + Hex(byte));
    return 0;
}

PortStatus RecordingPort::Purge()
{
    if (log_->failing) return EIO;
    log_->rx.clear();
    Event("P");
    return 0;
}

PortStatus RecordingPort::InQueue(int& count)
{
    count = 0;
    if (log_->failing) return EIO;
    Event("Q" + std::to_string(log_->rx.size()));
    count = static_cast<int>(log_->rx.size());
    return 0;
}

PortStatus RecordingPort::SetDtr(bool on)
{
    if (log_->failing) return EIO;
    log_->dtr = on;
    Event(on ? "D1" : "D0");
    return 0;
}

PortStatus RecordingPort::SetRts(bool on)
{
    if (log_->failing) return EIO;
    log_->rts = on;
    Event(on ? "R1" : "R0");
    return 0;
}

PortStatus RecordingPort::SetBreak(bool on)
{
    if (log_->failing) return EIO;
    log_->brk = on;
    Event(on ? "T1" : "T0");
    return 0;
}

PortStatus RecordingPort::GetCts(bool& on)
{
    on = false;
    if (log_->failing) return EIO;
    // An empty callback reads as off; calling it untested would throw std::bad_function_call.
    on = log_->cts && log_->cts();
    Event(on ? "C1" : "C0");
    return 0;
}

FakePort::FakePort()
{
    line_.UseClock(clock);
    UseOpener([this](const std::string&, OpenError& error) -> std::unique_ptr<PortBackend> {
        if (log->failing) {
            error.text = "fake: gone";
            return nullptr;
        }
        ++log->opens;
        return std::make_unique<RecordingPort>(log, clock);
    });
    TimeInit();
    ClearComFault();
}

FakePort::~FakePort()
{
    CloseCom();
    ClearComFault();
}

void FakePort::UseOpener(const PortOpener& open)
{
    line_.UseOpener(open).UseVirtualOpener(open);
}

void FakePort::Note(const std::string& what) { AddEvent(*log, clock.NowMs(), what); }

void FakePort::TraceWaits()
{
    clock.listener = [this](const std::string& what) { Note(what); };
}

std::string FakePort::Take()
{
    std::string t = std::move(log->trace);
    log->trace.clear();
    // The next trace counts its first gap from here, not from the last event taken.
    log->last = clock.NowMs();
    return t;
}
