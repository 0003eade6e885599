// What stands between the PC and the board: the PC's own UART, or a USB
// serial adapter named by its driver. On an adapter each line change
// and each modem-status request is a USB control transfer (about 1 ms);
// ftdi_sio and cp210x ask the device for CTS at each read (fresh), ch341
// and pl2303 answer from the device's last interrupt report (polled every
// 1 ms, holding what the device had ready at the poll before: up to two
// intervals old). An adapter on Windows' CDC driver (usbser.sys) sends the
// line state only when DTR is set, so an RTS change alone is lost.
//
// Each kind is one row of traits (kAdapterTraits) that the ISP link, the
// virtual board's adapter, the ports, the benchmark and the tests read; a
// new kind is a new row.
#pragma once

#include <span>
#include <string>

enum class AdapterKind { Native, Ftdi, Cp210x, Ch340, Pl2303, Cdc, Unknown };

// How the bytes an adapter receives reach the PC.
enum class AdapterPackets {
    Direct,         // at once (the PC's own UART)
    Frames,         // at the next 1 ms USB frame
    LatencyTimer,   // when the device's latency timer runs out, or a packet's worth waits
};

struct AdapterTraits {
    AdapterKind kind;
    const char* name;      // "ch340": KORVANO_BOARD_ADAPTER's word, the trace's
    const char* label;     // "CH340": the benchmark's and README's word
    // The Linux tty drivers of the kind, blank-separated; "8250*" stands
    // for every name that starts with "8250".
    const char* drivers;
    // Each line change (and each fresh CTS read) is a USB control transfer.
    bool usb;
    // CTS comes from the device's last interrupt report instead of a fresh
    // request; reports come every reportMs and carry the level the device
    // had ready at the poll before.
    bool staleCts;
    double reportMs;
    int breakTrips;        // control transfers of a break change
    AdapterPackets packets;
    int packetBytes;       // LatencyTimer: bytes that make the device send at once
    // The device has a latency timer the tools lower while the port is
    // open (Linux: sysfs latency_timer).
    bool latencyTimer;
    // A change of RTS alone never reaches the device: the driver sends the
    // line state (both lines) only when DTR is set (Windows' usbser.sys).
    // The serial line unit then sets DTR again after each RTS change.
    bool rtsOnlyWithDtr;
    // How many paces of the ISP pace search (isp_link.h) can help.
    int paces;
    // The virtual board can put such an adapter between PC and board
    // (Unknown stands for the tools not knowing, never for a device).
    bool modelled;

    // How old a CTS answer can be: two report intervals from a report, 0
    // when asked for afresh.
    constexpr double CtsAgeMs() const { return staleCts ? 2 * reportMs : 0; }
};

// Every kind, one row each, in the enum's order.
std::span<const AdapterTraits> AdapterTable();
// The row of a kind.
const AdapterTraits& TraitsOf(AdapterKind kind);

// "native", "ftdi", "cp210x", "ch340", "pl2303", "cdc", "unknown".
const char* AdapterName(AdapterKind kind);
// The kind of one of those names; false for any other text.
bool AdapterFromName(const std::string& name, AdapterKind& kind);
// The kind behind a Linux tty driver's name (the link target of
// /sys/class/tty/NAME/device/driver): a row's drivers; Unknown for any
// other.
AdapterKind AdapterFromDriver(const std::string& driver);
