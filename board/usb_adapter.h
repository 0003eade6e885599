// The USB serial adapter between the PC and the board
// (KORVANO_BOARD_ADAPTER), modelled on what the Linux drivers do, not
// measured on real adapters:
// - each line change (DTR, RTS, the break) is a USB control transfer of
//   one round trip; the board sees the change when the call returns;
//   ch341 changes the break by reading and writing a register (two);
// - ftdi_sio and cp210x ask the device for CTS at each read (one round
//   trip, the level at its end); ch341 and pl2303 answer at once from the
//   device's last interrupt report, polled every 1 ms from the port's
//   opening, which carries the level the device had ready at the poll
//   before (a full-speed device has its answer ready before it is asked):
//   1 to 2 ms old;
// - received bytes reach the PC per USB packet: an FTDI chip sends when its
//   latency timer runs out (16 ms unless the tools lower it to 1 ms) or 62
//   bytes wait, the others at the next 1 ms frame.
#pragma once

#include "board/board_time.h"
#include "serial/adapter_kind.h"

#include <string>

struct AdapterModel {
    AdapterKind kind = AdapterKind::Native;
    BoardNs roundTrip = kNsPerMs;   // one control transfer
    bool named = true;              // the tools learn the kind (a Linux driver); false: as on Windows
    bool latencyLocked = false;     // FTDI: latency_timer may not be written
    int latencyMs = 16;             // FTDI: the timer before the tools change it

    const AdapterTraits& Traits() const { return TraitsOf(kind); }
    bool Usb() const { return Traits().usb; }
    // Round trips of a break change (ch341: read and write of a register).
    int BreakTrips() const { return Traits().breakTrips; }
};

// The name of a modelled kind of the traits table ("native", "ftdi",
// "cp210x", "ch340", "pl2303"), then optionally ":MS" (the round trip, a
// decimal number above 0 and at most 100), then any of ",unnamed" (the
// tools are not told the kind) and ",locked" (a kind with a latency timer,
// FTDI: it stays at 16 ms). False with error set for anything else.
bool ParseAdapter(const std::string& text, AdapterModel& model, std::string& error);
// For the trace: "ch340 adapter (round trip 1.000 ms, CTS from its reports every 1 ms)".
std::string DescribeAdapter(const AdapterModel& model);
