#include "board/trace.h"

#include <cerrno>
#include <cstring>

Trace::~Trace()
{
    if (file_) std::fclose(file_);
}

bool Trace::WriteTo(const std::string& path, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (file_) std::fclose(file_);
    // Line by line, so that the file can be followed while a tool runs.
    std::setvbuf(f, nullptr, _IOLBF, 0);
    file_ = f;
    for (const TraceEvent& e : events_) std::fprintf(file_, "%s\n", Line(e).c_str());
    return true;
}

void Trace::Add(double ms, TraceKind kind, std::string text)
{
    TraceEvent e{ms, kind, std::move(text)};
    if (file_) {
        std::fprintf(file_, "%s\n", Line(e).c_str());
        if (kind == TraceKind::Fault) std::fflush(file_);
    }
    if (kind == TraceKind::Fault) faults_.push_back(e);
    // Drop the older half at the cap: a long session must not grow forever.
    if (events_.size() >= kMaxEvents)
        events_.erase(events_.begin(), events_.begin() + kMaxEvents / 2);
    events_.push_back(std::move(e));
}

void Trace::Flush()
{
    if (file_) std::fflush(file_);
}

std::string Trace::Text(TraceKind kind) const
{
    std::string out;
    for (const TraceEvent& e : kind == TraceKind::Fault ? faults_ : events_) {
        if (e.kind != kind) continue;
        if (!out.empty()) out += '\n';
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.3f ", e.ms);
        out += ms + e.text;
    }
    return out;
}

void Trace::Clear()
{
    events_.clear();
    faults_.clear();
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
    }
    return "?";
}

std::string Trace::Line(const TraceEvent& e)
{
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.3f ", e.ms);
    return ms + std::string(KindName(e.kind)) + ' ' + e.text;
}
