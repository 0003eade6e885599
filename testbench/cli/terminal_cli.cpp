#include "testbench/cli/terminal_cli.h"

#include "serial/serial_line.h"

#include "testbench/cli/terminal_input.h"

#include <cstdio>
#include <istream>
#include <string>

namespace {

// Input that is there now, without waiting; false once it has ended.
bool TakeInput(CliStreams& io, TerminalInput& input, std::string& pending)
{
    if (io.in) {
        char c;
        while (io.in->get(c)) pending.push_back(c);
        return false;
    }
    return input.Take(pending);
}

}  // namespace

int RunTerminal(CliStreams& io, const TerminalOptions& options)
{
    TerminalInput input;  // Ctrl+C ends the loop below
    SetTxd(0);
    SetDtr(0);
    SetRts(1);
    Delay(100);   // the chip's start-up after the supply came on
    SetTimeouts(20);
    std::string pending;
    bool inputOpen = true;
    double endAt = 0;
    int column = 0;
    while (!input.Interrupted() && !ComFault()) {
        if (inputOpen && !TakeInput(io, input, pending)) {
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
    if (ComFault()) {
        io.err << "korvatest: the port failed in the terminal (device gone or I/O error)\n";
        return kExitPortFailed;
    }
    return kExitOk;
}
