// Standard input on Windows, whether a console, a pipe or a file: a thread
// reads it (none of them can be asked whether bytes wait), and Ctrl+C
// arrives through SetConsoleCtrlHandler.
#include "testbench/cli/terminal_input.h"

#include <atomic>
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
    std::string bytes;
    bool ended = false;
};

std::shared_ptr<Received> StartReader()
{
    auto received = std::make_shared<Received>();
    std::thread([received] {
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        for (;;) {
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

bool TerminalInput::Take(std::string& pending)
{
    // One reader for the process: standard input is read once.
    if (!Reader()) Reader() = StartReader();
    Received& r = *Reader();
    const std::lock_guard<std::mutex> hold(r.lock);
    pending += r.bytes;
    r.bytes.clear();
    return !r.ended;
}

bool TerminalInput::Interrupted() const { return interrupted; }
