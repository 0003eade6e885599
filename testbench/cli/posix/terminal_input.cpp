#include "testbench/cli/terminal_input.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t interrupted = 0;
void (*oldHandler)(int) = SIG_DFL;

void OnInterrupt(int) { interrupted = 1; }

}  // namespace

TerminalInput::TerminalInput()
{
    interrupted = 0;
    oldHandler = std::signal(SIGINT, OnInterrupt);
}

TerminalInput::~TerminalInput() { std::signal(SIGINT, oldHandler); }

bool TerminalInput::Take(std::string& pending, std::size_t limit)
{
    while (pending.size() < limit && !interrupted) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return true;
        char buffer[256];
        const std::size_t want = std::min(sizeof buffer, limit - pending.size());
        const ssize_t n = read(STDIN_FILENO, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;   // end of input (or an error: nothing more comes)
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool TerminalInput::Interrupted() const { return interrupted != 0; }
