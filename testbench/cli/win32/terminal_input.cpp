// Standard input on Windows, whether a console, a pipe or a file: a thread
// reads it (none of them can be asked whether bytes wait), and Ctrl+C
// arrives through SetConsoleCtrlHandler.
#include "testbench/cli/terminal_input.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <windows.h>

namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI OnControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interrupted = true;
    return TRUE;
}

// What the reader thread has read; shared with it, as the thread may
// outlive the terminal while it waits in ReadFile.
struct Received {
    std::mutex lock;
    std::condition_variable taken;  // the terminal took bytes: read on
    std::string bytes;
    std::size_t limit = 4096;       // read ahead no further than this
    bool ended = false;
};

std::shared_ptr<Received> StartReader()
{
    auto received = std::make_shared<Received>();
    std::thread([received] {
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        for (;;) {
            {
                // Input that never ends waits in its pipe, not in memory.
                std::unique_lock<std::mutex> hold(received->lock);
                received->taken.wait(hold, [&] { return received->bytes.size() < received->limit; });
            }
            char buffer[256];
            DWORD n = 0;
            const bool ok = in && in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, sizeof buffer, &n, nullptr);
            const std::lock_guard<std::mutex> hold(received->lock);
            if (!ok || n == 0) {
                received->ended = true;  // end of input, or an error: nothing more comes
                return;
            }
            received->bytes.append(buffer, n);
        }
    }).detach();
    return received;
}

std::shared_ptr<Received>& Reader()
{
    static std::shared_ptr<Received> reader;
    return reader;
}

}  // namespace

TerminalInput::TerminalInput()
{
    interrupted = false;
    SetConsoleCtrlHandler(OnControl, TRUE);
}

TerminalInput::~TerminalInput() { SetConsoleCtrlHandler(OnControl, FALSE); }

bool TerminalInput::Take(std::string& pending, std::size_t limit)
{
    // One reader for the process: standard input is read once.
    if (!Reader()) Reader() = StartReader();
    Received& r = *Reader();
    const std::lock_guard<std::mutex> hold(r.lock);
    const std::size_t n = pending.size() < limit ? std::min(limit - pending.size(), r.bytes.size()) : 0;
    pending.append(r.bytes, 0, n);
    r.bytes.erase(0, n);
    r.taken.notify_one();
    return !r.ended || !r.bytes.empty();
}

bool TerminalInput::Interrupted() const { return interrupted; }
