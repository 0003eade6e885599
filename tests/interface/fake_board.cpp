/*
 * Opens COM1 on a recording port that looks up each written byte in a map of queued answers shared
 * with FakeBoard, so a test queues answers, runs the code, then takes the trace.
 */
#include "tests/interface/fake_board.h"

#include "serial/serial_line.h"

#include <cmath>
#include <cstdlib>

namespace {

class AnsweringPort : public RecordingPort {
public:
    AnsweringPort(std::shared_ptr<RecordingLog> log, VirtualClock& clock,
                  std::map<int, std::vector<std::vector<int>>>& answers)
        : RecordingPort(log, clock), log_(std::move(log)), answers_(answers) {}

    PortStatus Write(std::uint8_t value) override
    {
        const PortStatus status = RecordingPort::Write(value);
        auto it = answers_.find(value);
        // Answers to one byte value go out in queued order, one per write; with none left, the
        // write is only recorded.
        if (status == 0 && it != answers_.end() && !it->second.empty()) {
            for (int b : it->second.front()) log_->rx.push_back(b);
            it->second.erase(it->second.begin());
        }
        return status;
    }

private:
    std::shared_ptr<RecordingLog> log_;
    std::map<int, std::vector<std::vector<int>>>& answers_;
};

}  // namespace

FakeBoard::FakeBoard()
{
    port.UseOpener([this](const std::string&, OpenError&) -> std::unique_ptr<PortBackend> {
        return std::make_unique<AnsweringPort>(port.log, port.clock, answers_);
    });
    OpenCom("COM1:38400,N,8,1");
    SetTimeouts(300);
    port.Take();
}

// Closes the line before the members go, as the open port refers to answers_.
FakeBoard::~FakeBoard() { CloseCom(); }

void FakeBoard::Answer(int command, std::vector<int> bytes)
{
    answers_[command].push_back(std::move(bytes));
}

std::string FakeBoard::Take()
{
    const double tail = port.clock.NowMs() - port.log->last;
    std::string t = port.Take();
    // Waits rounding to 0 thousandths of a millisecond are dropped; 5 ms after "W80" gives "W80
    // +5", or "+5" on an empty trace.
    if (std::round(tail * 1000) > 0) t += (t.empty() ? "+" : " +") + FormatMs(tail);
    return t;
}
