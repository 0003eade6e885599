#include "serial/adapter_kind.h"

#include <iterator>
#include <sstream>

namespace {

using P = AdapterPackets;

// kind, name, label, drivers,
// usb, staleCts, reportMs, breakTrips, packets, packetBytes, latencyTimer, rtsOnlyWithDtr, paces, modelled
constexpr AdapterTraits kAdapterTraits[] = {
    // The PC's own UART: a few microseconds a call; only the first two paces
    // (a slow chip) can help.
    {AdapterKind::Native, "native", "PC's own port", "serial8250 serial 8250*",
     false, false, 0, 0, P::Direct, 0, false, false, 2, true},
    // ftdi_sio: CTS asked for at each read; an FTDI chip sends what it
    // received when its latency timer runs out (16 ms unless lowered) or 62
    // bytes wait.
    {AdapterKind::Ftdi, "ftdi", "FTDI", "ftdi_sio",
     true, false, 1.0, 1, P::LatencyTimer, 62, true, false, 4, true},
    {AdapterKind::Cp210x, "cp210x", "CP210x", "cp210x",
     true, false, 1.0, 1, P::Frames, 0, false, false, 4, true},
    // ch341: CTS from the last report; a break change reads and writes a
    // register (two transfers).
    {AdapterKind::Ch340, "ch340", "CH340", "ch341",
     true, true, 1.0, 2, P::Frames, 0, false, false, 4, true},
    {AdapterKind::Pl2303, "pl2303", "PL2303", "pl2303",
     true, true, 1.0, 1, P::Frames, 0, false, false, 4, true},
    // An adapter of the USB CDC class on Windows' own driver (usbser.sys):
    // the line state goes out only with DTR; CTS from the device's serial
    // state notifications, taken as polled like a report every 1 ms. Linux's
    // cdc_acm sends both lines at each change and is not this kind.
    {AdapterKind::Cdc, "cdc", "CDC (usbser)", "",
     true, true, 1.0, 1, P::Frames, 0, false, true, 4, true},
    // The tools do not know what is behind the port (another driver, a
    // pseudo-terminal, Windows): the lean link of an adapter, every pace,
    // CTS taken as old as the oldest report of any kind can be (an echo
    // that came right does not show that the reads after it are fresh), and
    // DTR set again after each RTS change (it may be on usbser.sys).
    {AdapterKind::Unknown, "unknown", "unknown", "",
     true, true, 1.0, 1, P::Frames, 0, false, true, 4, false},
};

constexpr bool InEnumOrder()
{
    int i = 0;
    for (const AdapterTraits& t : kAdapterTraits)
        if (static_cast<int>(t.kind) != i++) return false;
    return true;
}
static_assert(InEnumOrder(), "one row per AdapterKind, in the enum's order");

// What the tools do for an unknown kind must serve every kind.
constexpr bool UnknownServesEveryKind()
{
    const AdapterTraits& unknown = kAdapterTraits[static_cast<int>(AdapterKind::Unknown)];
    for (const AdapterTraits& t : kAdapterTraits) {
        if (t.CtsAgeMs() > unknown.CtsAgeMs() || t.paces > unknown.paces) return false;
        if (t.rtsOnlyWithDtr && !unknown.rtsOnlyWithDtr) return false;
    }
    return true;
}
static_assert(UnknownServesEveryKind(), "an unknown kind: CTS as old, DTR after RTS and the paces of any kind");

}  // namespace

std::span<const AdapterTraits> AdapterTable() { return kAdapterTraits; }

const AdapterTraits& TraitsOf(AdapterKind kind)
{
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(kAdapterTraits) ? kAdapterTraits[i] : TraitsOf(AdapterKind::Unknown);
}

const char* AdapterName(AdapterKind kind) { return TraitsOf(kind).name; }

bool AdapterFromName(const std::string& name, AdapterKind& kind)
{
    for (const AdapterTraits& t : kAdapterTraits) {
        if (name == t.name) {
            kind = t.kind;
            return true;
        }
    }
    return false;
}

AdapterKind AdapterFromDriver(const std::string& driver)
{
    if (driver.empty()) return AdapterKind::Unknown;
    for (const AdapterTraits& t : kAdapterTraits) {
        std::istringstream names(t.drivers);
        for (std::string n; names >> n;) {
            const bool prefix = n.back() == '*';
            if (prefix ? driver.starts_with(n.substr(0, n.size() - 1)) : driver == n) return t.kind;
        }
    }
    return AdapterKind::Unknown;
}
