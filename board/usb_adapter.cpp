#include "board/usb_adapter.h"

#include "board/inputs.h"

#include <cstdio>

bool ParseAdapter(const std::string& text, AdapterModel& model, std::string& error)
{
    AdapterModel m;
    std::string rest = text;
    std::string options;
    if (const auto comma = rest.find(','); comma != std::string::npos) {
        options = rest.substr(comma);
        rest.resize(comma);
    }
    std::string trip;
    if (const auto colon = rest.find(':'); colon != std::string::npos) {
        trip = rest.substr(colon + 1);
        rest.resize(colon);
    }
    if (!AdapterFromName(rest, m.kind) || m.kind == AdapterKind::Unknown) {
        error = text + ": use native, ftdi, cp210x, ch340 or pl2303, optionally with :MS and ,unnamed or ,locked";
        return false;
    }
    if (!trip.empty()) {
        double ms = 0;
        std::string why;
        if (!ParseMilliseconds(trip, ms, why) || ms <= 0 || ms > 100) {
            error = text + ": the round trip must be a number of ms above 0 and at most 100";
            return false;
        }
        m.roundTrip = MsToNs(ms);
    }
    while (!options.empty()) {
        const auto next = options.find(',', 1);
        const std::string option = options.substr(1, next == std::string::npos ? std::string::npos : next - 1);
        options = next == std::string::npos ? "" : options.substr(next);
        if (option == "unnamed") {
            m.named = false;
        } else if (option == "locked" && m.kind == AdapterKind::Ftdi) {
            m.latencyLocked = true;
        } else {
            error = text + ": unknown option " + option + " (unnamed, or locked for ftdi)";
            return false;
        }
    }
    if (!m.Usb() && (!trip.empty() || !m.named)) {
        error = text + ": the native port takes no round trip or options";
        return false;
    }
    model = m;
    return true;
}

std::string DescribeAdapter(const AdapterModel& m)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s adapter (round trip %.3f ms, CTS %s%s%s)", AdapterName(m.kind),
                  NsToMs(m.roundTrip),
                  AdapterStaleCts(m.kind) ? "from its reports every 1 ms" : "asked at each read",
                  m.named ? "" : ", kind not told to the tools",
                  m.kind == AdapterKind::Ftdi && m.latencyLocked ? ", latency_timer locked" : "");
    return text;
}
