#include "tests/support/recording_port.h"

#include "serial/serial_line.h"

#include <cmath>
#include <cstdio>

std::string FormatMs(double ms)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", std::round(ms * 1000) / 1000);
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

void RecordingPort::Event(const std::string& what)
{
    const double now = clock_.NowMs();
    const double gap = now - log_->last;
    std::string& t = log_->trace;
    if (std::round(gap * 1000) > 0) t += (t.empty() ? "+" : " +") + FormatMs(gap);
    t += (t.empty() ? "" : " ") + what;
    log_->last = now;
}

bool RecordingPort::Configure(long baud)
{
    if (log_->failing) return false;
    log_->baud = baud;
    return true;
}

void RecordingPort::SetTimeouts(int readMs, int writeMs)
{
    log_->readMs = readMs;
    log_->writeMs = writeMs;
}

bool RecordingPort::Write(std::uint8_t value)
{
    if (log_->failing) return false;
    Event("W" + Hex(value));
    return true;
}

int RecordingPort::Read()
{
    if (log_->failing) return -2;
    if (log_->rx.empty()) {
        clock_.Advance(log_->readMs);
        Event("r-");
        return -1;
    }
    const int b = log_->rx.front();
    log_->rx.pop_front();
    Event("r" + Hex(b));
    return b;
}

bool RecordingPort::Purge()
{
    if (log_->failing) return false;
    log_->rx.clear();
    Event("P");
    return true;
}

int RecordingPort::InQueue()
{
    if (log_->failing) return -1;
    Event("Q" + std::to_string(log_->rx.size()));
    return static_cast<int>(log_->rx.size());
}

bool RecordingPort::SetDtr(bool on)
{
    if (log_->failing) return false;
    log_->dtr = on;
    Event(on ? "D1" : "D0");
    return true;
}

bool RecordingPort::SetRts(bool on)
{
    if (log_->failing) return false;
    log_->rts = on;
    Event(on ? "R1" : "R0");
    return true;
}

bool RecordingPort::SetBreak(bool on)
{
    if (log_->failing) return false;
    log_->brk = on;
    Event(on ? "T1" : "T0");
    return true;
}

int RecordingPort::GetCts()
{
    if (log_->failing) return -1;
    const int v = log_->cts ? (log_->cts() ? 1 : 0) : 0;
    Event(v ? "C1" : "C0");
    return v;
}

FakePort::FakePort()
{
    SetClock(&clock);
    auto open = [this](const std::string&, std::string& error) -> std::unique_ptr<PortBackend> {
        if (log->failing) {
            error = "fake: gone";
            return nullptr;
        }
        ++log->opens;
        log->dtr = log->rts = log->brk = false;
        return std::make_unique<RecordingPort>(log, clock);
    };
    SetPortOpener(open);
    SetVirtualPortOpener(open);
    TimeInit();
    ClearComFault();
}

FakePort::~FakePort()
{
    CloseCom();
    SetPortOpener(nullptr);
    SetVirtualPortOpener(nullptr);
    SetClock(nullptr);
    ClearComFault();
}

std::string FakePort::Take()
{
    std::string t = std::move(log->trace);
    log->trace.clear();
    log->last = clock.NowMs();
    return t;
}
