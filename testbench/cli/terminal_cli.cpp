#include "testbench/cli/terminal_cli.h"

#include "frame/cli_messages.h"
#include "serial/serial_line.h"

#include "testbench/cli/terminal_input.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <string>

namespace {

// The kit's programs take serial bytes in software, one at a time: a
// byte's answer goes out before the next byte is watched (examples/echo).
// Input is sent at that pace, one byte every three frame times: the byte,
// its answer, and one to spare for a chip clock a few per cent off and the
// program's own work. Typed keys come slower anyway.
constexpr double kBitTimesPerInputByte = 30;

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
    Sleep(100);   // the chip's start-up after the supply came on (no need to spin through it)
    SetTimeouts(20);
    std::string pending;
    std::size_t sent = 0;   // of pending
    bool inputOpen = true;
    double nextSendAt = 0;
    double endAt = -1;   // set once the input has ended and all of it is sent
    const double byteMs = kBitTimesPerInputByte * 1000.0 / static_cast<double>(options.baud);
    int column = 0;
    while (!input.Interrupted() && !ComFault()) {
        if (sent == pending.size()) {
            pending.clear();
            sent = 0;
        }
        if (inputOpen && !TakeInput(io, input, pending)) inputOpen = false;
        if (sent < pending.size() && TimeRead() >= nextSendAt) {
            SendByte(static_cast<unsigned char>(pending[sent++]));
            nextSendAt = TimeRead() + byteMs;
        }
        if (!inputOpen && sent == pending.size() && endAt < 0) endAt = TimeRead() + options.seconds * 1000;
        // While input waits for its turn, only what has come in is read.
        if (sent < pending.size() && InBufferCount() <= 0) {
            const double wait = nextSendAt - TimeRead();
            if (wait > 2)
                Sleep(1);
            else if (wait > 0)
                Delay(wait);
            continue;
        }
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
        io.err << "korvatest: "
               << MsgFill("the port failed in the terminal: {0}",
                          {why.empty() ? std::string(Msg("device gone or I/O error"))
                                       : Printable(PortReasonIn(CliGerman(), why))})
               << "\n";
        return kExitPortFailed;
    }
    return kExitOk;
}
