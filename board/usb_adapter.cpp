#include "board/usb_adapter.h"

#include "board/inputs.h"

#include <cstdio>
#include <vector>

namespace {

// "native, ftdi, cp210x, ch340 or pl2303": the kinds the board models.
std::string ModelledNames()
{
    std::vector<std::string> names;
    for (const AdapterTraits& t : AdapterTable())
        if (t.modelled) names.emplace_back(t.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// "ftdi": the kinds with a latency timer.
std::string TimerNames()
{
    std::string text;
    for (const AdapterTraits& t : AdapterTable())
        if (t.modelled && t.latencyTimer) text += (text.empty() ? "" : " or ") + std::string(t.name);
    return text;
}

}  // namespace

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
    if (!AdapterFromName(rest, m.kind) || !m.Traits().modelled) {
        error = text + ": use " + ModelledNames() + ", optionally with :MS and ,unnamed or ,locked";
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
        } else if (option == "locked" && m.Traits().latencyTimer) {
            m.latencyLocked = true;
        } else {
            error = text + ": unknown option " + option + " (unnamed, or locked for " + TimerNames() + ")";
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
    char cts[64] = "asked at each read";
    if (m.Traits().staleCts) std::snprintf(cts, sizeof cts, "from its reports every %g ms", m.Traits().reportMs);
    char text[200];
    std::snprintf(text, sizeof text, "%s adapter (round trip %.3f ms, CTS %s%s%s%s)", AdapterName(m.kind),
                  NsToMs(m.roundTrip), cts, m.Traits().rtsOnlyWithDtr ? ", RTS sent only with DTR" : "",
                  m.named ? "" : ", kind not told to the tools", m.latencyLocked ? ", latency_timer locked" : "");
    return text;
}
