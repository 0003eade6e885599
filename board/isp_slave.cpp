#include "board/isp_slave.h"

#include <cstdio>

namespace {

std::string Bytes(const std::uint8_t b[4])
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", b[0], b[1], b[2], b[3]);
    return text;
}

}  // namespace

void IspSlave::Reset(BoardNs at)
{
    resetAt_ = at;
    clockHz_ = chip_.ClockHz();
    // Two cycles, down to the whole ns: a level of that many ns or less
    // lasts no more than two cycles.
    minLevel_ = clockHz_ > 0 ? static_cast<BoardNs>(2e9 / clockHz_) : 0;
    enabled_ = lost_ = skip_ = polling_ = false;
    bits_ = misoBit_ = got_ = 0;
    in_ = out_ = 0;
    op_ = nullptr;
    chip_.Reset();
}

void IspSlave::LevelTooShort(BoardNs at, const std::string& what)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s, not more than two cycles of the chip's %.0f kHz clock (%.3f ms): edge missed, "
                  "out of sync",
                  what.c_str(), clockHz_ / 1000.0, 2000.0 / clockHz_);
    trace_.Add(at, TraceKind::Fault, text);
    lost_ = true;
}

bool IspSlave::Miso() const
{
    return !lost_ && ((out_ >> (7 - misoBit_)) & 1);
}

void IspSlave::Rise(BoardNs at, bool mosi)
{
    if (bits_ == 0 && got_ == 0) start_ = at;
    if (bits_ == 8) return;  // a rising edge without a falling one cannot happen
    in_ = static_cast<std::uint8_t>((in_ << 1) | (mosi ? 1 : 0));
    ++bits_;
}

void IspSlave::Fall(BoardNs at)
{
    if (bits_ < 8) {
        misoBit_ = bits_;
        return;
    }
    ByteDone(at);
}

void IspSlave::ByteDone(BoardNs at)
{
    frame_[got_] = in_;
    outs_[got_] = out_;
    ++got_;
    bits_ = misoBit_ = 0;
    out_ = in_;  // the received byte goes out next
    if (got_ == 2 && !enabled_ && !lost_ && frame_[0] == 0xAC && frame_[1] == 0x53) {
        const BoardNs after = start_ - resetAt_;
        char text[160];
        if (after < kEnableAfter) {
            std::snprintf(text, sizeof text,
                          "Programming Enable %.3f ms after power-up or reset (needs %.0f ms): out of sync",
                          NsToMs(after), NsToMs(kEnableAfter));
            trace_.Add(at, TraceKind::Fault, text);
            lost_ = true;
        } else if (chip_.IspDisabled()) {
            trace_.Add(at, TraceKind::Fault, "Programming Enable refused: RSTDISBL or DWEN programmed");
            lost_ = true;
        }
    }
    if (got_ == 3 && enabled_) {
        const Part& part = chip_.GetPart();
        op_ = DecodeInstruction(part, frame_);
        if (op_ && BeyondMemory(part, *op_, frame_)) {
            char text[128];
            std::snprintf(text, sizeof text, "%s: word address %04X beyond the %d KB flash, wraps around",
                          op_->name, (frame_[1] << 8) | frame_[2], part.flashBytes / 1024);
            trace_.Add(at, TraceKind::Fault, text);
        }
        const Chip::Start start = op_ ? chip_.MayStart(*op_, start_) : Chip::Start::Go;
        skip_ = start != Chip::Start::Go;
        polling_ = start == Chip::Start::Polling;
        if (op_ && op_->reads) out_ = skip_ ? 0xFF : chip_.Read(*op_, frame_, start_);
    }
    if (got_ == 4) FrameDone(at);
}

void IspSlave::FrameDone(BoardNs at)
{
    got_ = 0;
    std::string text = Bytes(frame_) + " -> " + Bytes(outs_);
    if (lost_) {
        trace_.Add(at, TraceKind::Isp, text);
        trace_.Add(at, TraceKind::Fault, "instruction out of sync: " + Bytes(frame_));
        return;
    }
    if (!enabled_) {
        trace_.Add(at, TraceKind::Isp, text);
        if (frame_[0] == 0xAC && frame_[1] == 0x53)
            enabled_ = true;
        else
            trace_.Add(at, TraceKind::Fault, "instruction before Programming Enable: " + Bytes(frame_));
        return;
    }
    if (!op_) {
        trace_.Add(at, TraceKind::Isp, text);
        trace_.Add(at, TraceKind::Fault, "instruction out of sync: " + Bytes(frame_));
        return;
    }
    trace_.Add(at, TraceKind::Isp, text + (polling_ ? " (busy: polled)" : skip_ ? " (busy, not carried out)" : ""));
    if (!skip_ && !op_->reads) chip_.Execute(*op_, frame_, at);
}
