#include "testbench/cli/terminal_cli.h"

#include "frame/cli_messages.h"
#include "serial/serial_line.h"

#include "testbench/cli/terminal_input.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <string>

namespace {

// What is read ahead of the chip: input that never ends (</dev/zero) waits
// in its pipe, not in memory.
constexpr std::size_t kInputBuffer = 4096;

// Input that is there now, without waiting, as far as the buffer takes it;
// false once it has ended.
bool TakeInput(CliStreams& io, TerminalInput& input, std::string& pending)
{
    if (io.in) {
        char c;
        while (pending.size() < kInputBuffer && !input.Interrupted()) {
            if (!io.in->get(c)) return false;
            pending.push_back(c);
        }
        return true;
    }
    return input.Take(pending, kInputBuffer);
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
    double lineFreeAt = 0;
    double endAt = -1;   // set once the input has ended and all of it is sent
    // 10 bits a byte, one 20 ms read time-out a round.
    const std::size_t perRound = static_cast<std::size_t>(std::max(1L, options.baud / 10 / 50));
    int column = 0;
    while (!input.Interrupted() && !ComFault()) {
        if (inputOpen && !TakeInput(io, input, pending)) inputOpen = false;
        // As the line takes it: a round's bytes once the previous ones have
        // had their time on the line (10 bits a byte).
        const std::size_t now = TimeRead() >= lineFreeAt ? std::min(pending.size(), perRound) : 0;
        for (std::size_t i = 0; i < now; ++i) SendByte(static_cast<unsigned char>(pending[i]));
        pending.erase(0, now);
        if (now > 0) lineFreeAt = TimeRead() + 10000.0 * static_cast<double>(now) / static_cast<double>(options.baud);
        if (!inputOpen && pending.empty() && endAt < 0) endAt = TimeRead() + options.seconds * 1000;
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
        if (endAt >= 0 && TimeRead() >= endAt) break;
    }
    if (options.hex && column) io.out << "\n";
    io.out.flush();
    if (ComFault()) {
        const std::string& why = ComFaultReason();
        io.err << "korvatest: " << Msg("the port failed in the terminal: ")
               << (why.empty() ? std::string(Msg("device gone or I/O error")) : Printable(PortReasonIn(CliGerman(), why))) << "\n";
        return kExitPortFailed;
    }
    return kExitOk;
}
