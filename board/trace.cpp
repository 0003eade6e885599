#include "board/trace.h"

#include <cerrno>
#include <cstring>

namespace {

// Escaped for standard error: the path comes from the environment.
std::string Shown(const std::string& path)
{
    std::string out;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

bool Trace::WriteTo(const std::string& path, std::string& error)
{
    FileError why;
    if (!file_.Open(path, why)) {
        error = why.text;
        return false;
    }
    path_ = path;
    for (const TraceEvent& e : events_) Put(e);
    Written(events_.empty() ? 0 : events_.back().at);
    return true;
}

void Trace::Put(const TraceEvent& e)
{
    const std::string line = Line(e) + '\n';
    file_.Write(line.data(), line.size());
}

void Trace::Written(BoardNs at)
{
    if (!file_.Failed()) return;
    const std::string why = std::strerror(errno ? errno : EIO);
    file_.Close();
    const std::string text = "trace file " + Shown(path_) + " cannot be written: " + why + "; it is no longer written";
    std::fprintf(stderr, "virtual board: %s\n", text.c_str());
    Add(at, TraceKind::Fault, text);
}

bool Trace::Thin(BoardNs at)
{
    const BoardNs ms = at / kNsPerMs;
    if (ms != portbMs_) {
        portbMs_ = ms;
        portbInMs_ = 0;
    }
    if (++portbInMs_ <= kPortbPerMs) return false;
    if (thinned_++ == 0) {
        char t[160];
        std::snprintf(t, sizeof t,
                      "the trace cannot keep up with port B (more than %d changes in a millisecond): from here on "
                      "it keeps at most %d portb lines a millisecond",
                      kPortbPerMs, kPortbPerMs);
        Add(at, TraceKind::Note, t);
    }
    return true;
}

void Trace::Add(BoardNs at, TraceKind kind, std::string text, std::string shown)
{
    if (kind == TraceKind::Portb && Thin(at)) return;
    TraceEvent e{at, kind, std::move(text), std::move(shown)};
    if (file_.IsOpen()) {
        errno = 0;
        Put(e);
        if (kind == TraceKind::Fault) file_.Flush();
        Written(at);
    }
    if (kind == TraceKind::Fault) {
        ++faultCount_;
        // The newest few hundred: a program that garbles bytes for hours
        // must not grow the board's memory.
        if (faults_.size() >= 2 * kMaxFaults) faults_.erase(faults_.begin(), faults_.end() - kMaxFaults);
        faults_.push_back(e);
    }
    if (kind == TraceKind::Model) {
        if (models_.size() >= 2 * kMaxModels) models_.erase(models_.begin(), models_.end() - kMaxModels);
        models_.push_back(e);
    }
    // Drop the older half at the cap: a long session must not grow forever.
    if (events_.size() >= kMaxEvents)
        events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
    events_.push_back(std::move(e));
}

void Trace::Flush()
{
    if (!file_.IsOpen()) return;
    errno = 0;
    file_.Flush();
    Written(events_.empty() ? 0 : events_.back().at);
}

std::string Trace::Text(TraceKind kind) const
{
    std::string out;
    for (const TraceEvent& e : kind == TraceKind::Fault ? faults_ : events_) {
        if (e.kind != kind) continue;
        if (!out.empty()) out += '\n';
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.3f ", e.Ms());
        out += ms + e.text;
    }
    return out;
}

void Trace::Clear()
{
    events_.clear();
    faults_.clear();
    models_.clear();
    faultCount_ = 0;
    thinned_ = 0;
    portbMs_ = -1;
    portbInMs_ = 0;
}

const char* Trace::KindName(TraceKind kind)
{
    switch (kind) {
    case TraceKind::Line: return "line";
    case TraceKind::Power: return "power";
    case TraceKind::Byte: return "byte";
    case TraceKind::Isp: return "isp";
    case TraceKind::Fault: return "fault";
    case TraceKind::Note: return "note";
    case TraceKind::Chip: return "chip";
    case TraceKind::Portb: return "portb";
    case TraceKind::Model: return "model";
    }
    return "?";
}

std::string Trace::Line(const TraceEvent& e)
{
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.3f ", e.Ms());
    return ms + std::string(KindName(e.kind)) + ' ' + e.text;
}
