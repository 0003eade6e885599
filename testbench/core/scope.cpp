/*
 * Requests a burst of samples over the serial line and turns the answer into polylines. A shot
 * passes through three stages: the raw read, where a missing byte is negative, the cut at the
 * first such byte, and the mapping to pixels. The Take functions chain these stages and record how
 * many bytes were asked for and how many came.
 */
#include "testbench/core/scope.h"

#include "serial/serial_line.h"
#include "testbench/core/board_commands.h"

ScopeTrace OneChannelTrace(const std::vector<int>& samples)
{
    ScopeTrace trace;
    trace.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        trace.push_back({i == 0 ? 1 : 6 * static_cast<int>(i), 255 - samples[i]});
    return trace;
}

ScopeShot TwoChannelTraces(const std::vector<int>& bytes)
{
    ScopeShot shot;
    shot.traces.resize(2);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        const int k = static_cast<int>(n / 2);  // sample index in its channel
        const int channel = static_cast<int>(n % 2);
        const int x = k == 0 ? 1 : 12 * k + 6 * channel;
        shot.traces[channel].push_back({x, 255 - (bytes[n] & 0xFF)});
    }
    return shot;
}

namespace {

std::vector<int> ReadShot(int command, double wait, int count)
{
    // Purged before the command goes out, since leftover bytes would be taken for the first
    // samples and shift the whole shot.
    ClearBuffer();
    SendByte(command);
    Delay(wait);
    AnswerReader reader;
    std::vector<int> bytes(count);
    for (int& b : bytes) b = reader.Read();
    return bytes;
}

}  // namespace

std::vector<int> ReadOneChannelShot()
{
    return ReadShot(board::kScopeOneChannel, 200, kOneChannelSamples);
}

std::vector<int> ReadTwoChannelShot()
{
    return ReadShot(board::kScopeTwoChannels, 20, kTwoChannelBytes);
}

int ScopeVoltsY(double volts)
{
    // 5.1 V gives 127.875, which rounds to sample 128 and so y = 127.
    const double sample = volts / 10.2 * 1023 / 4;
    return 255 - static_cast<int>(sample + 0.5);
}

namespace {

// The bytes in front of the first one that did not come.
std::vector<int> Received(const std::vector<int>& bytes)
{
    std::vector<int> came;
    for (int b : bytes) {
        // Bytes behind a gap are dropped as well: a sample's index, and with two channels its
        // channel, follow from its position.
        if (b < 0) break;
        came.push_back(b);
    }
    return came;
}

}  // namespace

ScopeShot TakeOneChannelShot()
{
    const std::vector<int> came = Received(ReadOneChannelShot());
    ScopeShot shot{{OneChannelTrace(came)}};
    shot.expected = kOneChannelSamples;
    shot.received = static_cast<int>(came.size());
    return shot;
}

ScopeShot TakeTwoChannelShot()
{
    const std::vector<int> came = Received(ReadTwoChannelShot());
    ScopeShot shot = TwoChannelTraces(came);
    shot.expected = kTwoChannelBytes;
    shot.received = static_cast<int>(came.size());
    return shot;
}
