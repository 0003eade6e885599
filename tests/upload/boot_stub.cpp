/*
 * Plays the bootloader's side of an upload without a board: RecordingPort records the bytes
 * written, and the answers go straight into the log's receive queue. BootStub holds the settings
 * and results, while StubPort, made by the opener that Attach() installs, follows the current
 * frame. The port refers to the BootStub, so the stub must outlive it.
 */
#include "tests/upload/boot_stub.h"

#include "serial/serial_line.h"

namespace {

class StubPort : public RecordingPort {
public:
    StubPort(std::shared_ptr<RecordingLog> log, VirtualClock& clock, BootStub& stub)
        : RecordingPort(log, clock), log_(std::move(log)), stub_(stub)
    {
    }

    PortStatus SetBreak(bool on) override
    {
        const PortStatus status = RecordingPort::SetBreak(on);
        // Greets only when the break is released with RTS or DTR on; with both off it stays
        // silent.
        if (status == 0 && !on && stub_.greets && (log_->rts || log_->dtr)) log_->rx.push_back(0x69);
        return status;
    }

    PortStatus Write(std::uint8_t value) override
    {
        // Checked before the write: with a limit of 50 the 51st byte fails and writes stays at 50.
        if (stub_.failAfterWrites > 0 && stub_.writes >= stub_.failAfterWrites)
            log_->failing = true;
        if (const PortStatus status = RecordingPort::Write(value)) return status;
        ++stub_.writes;
        if (inFrame_ == 0) {
            if (value == 0xC9) {
                stub_.frames.push_back({value});
                inFrame_ = 1;
            } else if (value == 0xCB) {
                ++stub_.runCommands;
            }
            return 0;
        }
        auto& frame = stub_.frames.back();
        frame.push_back(value);
        const int index = static_cast<int>(frame.size()) - 1;  // 1, 2: address
        const int done = static_cast<int>(stub_.frames.size()) - 1;  // frames before this one
        const bool answers =
            stub_.answers && (stub_.silentAfterFrames < 0 || done < stub_.silentAfterFrames);
        // Index 4 completes the first word, so data bytes 0 and 1 are echoed there.
        if (index >= 4 && index % 2 == 0 && answers) {
            auto echo = [&](int dataByte, std::uint8_t v) {
                log_->rx.push_back(done == 1 && dataByte == stub_.wrongEcho ? v ^ 0xFF : v);
            };
            echo(index - 4, frame[index - 1]);
            echo(index - 3, value);
        }
        // One command, 2 address and 32 data bytes put the last one at index 34; its word is
        // echoed first, then the status follows.
        if (index == 34) {
            if (answers) log_->rx.push_back(static_cast<std::uint8_t>(stub_.status));
            inFrame_ = 0;
        }
        return 0;
    }

private:
    std::shared_ptr<RecordingLog> log_;
    BootStub& stub_;
    int inFrame_ = 0;
};

}  // namespace

void BootStub::Attach(FakePort& port)
{
    port.UseOpener([this, &port](const std::string&, OpenError& error) -> std::unique_ptr<PortBackend> {
        // Keeps a vanished device from being reopened.
        if (port.log->failing) {
            error.text = "stub: gone";
            return nullptr;
        }
        ++port.log->opens;
        return std::make_unique<StubPort>(port.log, port.clock, *this);
    });
}

std::vector<int> BootStub::Pages() const
{
    std::vector<int> pages;
    // A frame starting C9 02 E0 gives (2 * 256 + 224) / 32 = page 23.
    for (const auto& f : frames) pages.push_back((f[1] * 256 + f[2]) / 32);
    return pages;
}

void UploadRecorder::ShowMessage(const std::string& text)
{
    messages.push_back(text);
    if (port_) port_->log->trace += " <" + text + ">";
}
