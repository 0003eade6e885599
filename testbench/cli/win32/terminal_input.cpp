// Standard input on Windows, whether a console, a pipe or a file: a thread
// reads it (none of them can be asked whether bytes wait), and Ctrl+C
// arrives through SetConsoleCtrlHandler. A console is read with
// ReadConsoleW, as ReadFile gives NUL for every key beyond ASCII on a UTF-8
// console; its keys are sent as UTF-8 (console_keys.h). Pipes and files
// are read as bytes.
#include "testbench/cli/terminal_input.h"

#include "testbench/cli/console_keys.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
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

// A pipe's or a file's next bytes; false at its end or on an error.
bool ReadBytes(HANDLE in, std::string& got)
{
    char buffer[256];
    DWORD n = 0;
    if (!in || in == INVALID_HANDLE_VALUE || !ReadFile(in, buffer, sizeof buffer, &n, nullptr) || n == 0) return false;
    got.assign(buffer, n);
    return true;
}

// The console's next keys (a line, as the console gives it) as bytes;
// false on an error or for Ctrl+Z first on a line, which ends the input as
// ReadFile reports it on a console.
bool ReadKeys(HANDLE in, ConsoleKeys& keys, std::string& got)
{
    wchar_t units[256];
    DWORD n = 0;
    if (!ReadConsoleW(in, units, 256, &n, nullptr) || n == 0 || units[0] == 0x1A) return false;
    got = keys.Bytes(std::u16string(units, units + n));
    return true;
}

std::shared_ptr<Received> StartReader()
{
    auto received = std::make_shared<Received>();
    std::thread([received] {
        const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        const bool console = in && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode) != 0;
        ConsoleKeys keys;
        for (;;) {
            {
                // Input that never ends waits in its pipe, not in memory.
                std::unique_lock<std::mutex> hold(received->lock);
                received->taken.wait(hold, [&] { return received->bytes.size() < received->limit; });
            }
            std::string got;
            const bool ok = console ? ReadKeys(in, keys, got) : ReadBytes(in, got);
            const std::lock_guard<std::mutex> hold(received->lock);
            if (!ok) {
                received->bytes += keys.Flush();
                received->ended = true;  // end of input, or an error: nothing more comes
                return;
            }
            received->bytes += got;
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
