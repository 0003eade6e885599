#include "testbench/cli/terminal_cli.h"

#include "serial/serial_line.h"

#include <csignal>
#include <cstdio>
#include <istream>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

// Input that is there now, without waiting; false once it has ended.
bool TakeInput(CliStreams& io, std::string& pending)
{
    if (io.in) {
        char c;
        while (io.in->get(c)) pending.push_back(c);
        return false;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return false;   // end of input (or an error: nothing more comes)
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int RunTerminal(CliStreams& io, const TerminalOptions& options)
{
    interrupted = 0;
    const auto oldHandler = std::signal(SIGINT, OnInterrupt);
    SetTxd(0);
    SetDtr(0);
    SetRts(1);
    Delay(100);   // the chip's start-up after the supply came on
    SetTimeouts(20);
    std::string pending;
    bool inputOpen = true;
    double endAt = 0;
    int column = 0;
    while (!interrupted && !ComFault()) {
        if (inputOpen && !TakeInput(io, pending)) {
            inputOpen = false;
            endAt = TimeRead() + options.seconds * 1000;
        }
        for (char c : pending) SendByte(static_cast<unsigned char>(c));
        pending.clear();
        const int b = ReadByte();
        if (b >= 0) {
            if (options.hex) {
                char text[12];
                std::snprintf(text, sizeof text, "%02X", b);
                io.out << (column ? " " : "") << text;
                if (++column == 16) {
                    io.out << "\n";
                    column = 0;
                }
            } else {
                io.out.put(static_cast<char>(b));
            }
            io.out.flush();
        }
        if (!inputOpen && TimeRead() >= endAt) break;
    }
    if (options.hex && column) io.out << "\n";
    io.out.flush();
    std::signal(SIGINT, oldHandler);
    if (ComFault()) {
        io.err << "korvatest: the port failed in the terminal (device gone or I/O error)\n";
        return kExitPortFailed;
    }
    return kExitOk;
}
