/*
 * Turns a port trace into a readable byte sequence and plays the chip's side of the line.
 * CollapseTransfers splits the trace at whitespace and tries MatchTransfer at each position,
 * copying the token unchanged when neither pace fits. EchoChip::Attach works on the live port
 * instead: it installs the log's CTS callback, which shifts one bit in and one out per call.
 */
#include "tests/support/isp_trace.h"

#include <cstdio>
#include <sstream>

namespace {

bool IsBit(const std::string& t, char kind) { return t.size() == 2 && t[0] == kind && (t[1] == '0' || t[1] == '1'); }

// Matches one transfer at the pace of step and last (the wait after the
// eighth bit) starting at i; returns the byte or -1.
int MatchTransfer(const std::vector<std::string>& t, std::size_t i, std::size_t& end,
                  const char* step, const char* last8)
{
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const bool last = bit == 7;
        if (i + 7 > t.size()) return -1;
        if (!IsBit(t[i], 'D') || t[i + 1] != step || t[i + 2] != "T1" || t[i + 3] != step ||
            !IsBit(t[i + 4], 'C') || t[i + 5] != "T0" || t[i + 6] != (last ? last8 : step))
            return -1;
        // The most significant bit comes first: D1 D0 D1 D0 D1 D1 D0 D0 gives 0xAC.
        value = value * 2 + (t[i][1] - '0');
        i += 7;
    }
    if (i >= t.size() || t[i] != "D1") return -1;
    end = i + 1;
    return value;
}

}  // namespace

std::string CollapseTransfers(const std::string& trace)
{
    std::vector<std::string> tokens;
    std::istringstream in(trace);
    for (std::string t; in >> t;) tokens.push_back(t);

    std::string out;
    for (std::size_t i = 0; i < tokens.size();) {
        std::size_t end = 0;
        int value = MatchTransfer(tokens, i, end, "+0.11", "+0.22");
        const bool slow = value < 0 && (value = MatchTransfer(tokens, i, end, "+0.3", "+0.6")) >= 0;
        std::string word;
        if (value >= 0) {
            char buf[12];
            std::snprintf(buf, sizeof buf, slow ? "~%02X" : "%02X", value);
            word = buf;
            i = end;
        } else {
            word = tokens[i++];
        }
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

void EchoChip::Attach(FakePort& port, long failAfterBits)
{
    RecordingLog* log = port.log.get();
    // The callback keeps a pointer to this object, so the chip must outlive the log's use of it.
    log->cts = [this, log, failAfterBits] {
        // Called once per bit, after the rising clock edge.
        const int out = (previous >> (7 - bits % 8)) & 1;
        current = ((current << 1) | (log->dtr ? 1 : 0)) & 0xFF;
        if (++bits % 8 == 0) {
            // bits is already counted up here: 24 gives 24 / 8 - 1 = 2, the third byte of a
            // four-byte instruction.
            const int byte = static_cast<int>(bits / 8 - 1) % 4;
            instruction[byte] = current;
            previous = current;
            // The signature byte goes out while the fourth byte comes in.
            if (byte == 2 && instruction[0] == 0x30) previous = signature[current % 3];
        }
        // This bit is still answered, since GetCts tested failing before the call; the next
        // operation gets EIO.
        if (failAfterBits > 0 && bits >= failAfterBits) log->failing = true;
        return out;
    };
}
