#include "frame/com_entries.h"

namespace {

const char* const kDash = "\xE2\x80\x93";  // –

}  // namespace

std::string ComEntryText(const ComEntry& entry)
{
    const std::string com = "COM" + std::to_string(entry.number) + "  ";
    switch (entry.source) {
    case ComEntry::Source::None:
        return com + "(kein Ger\xC3\xA4t)";
    case ComEntry::Source::Virtual:
        return com + entry.description;
    case ComEntry::Source::Console:
        return com + "(Systemkonsole)";  // its number is kept, the device never offered
    default:
        break;
    }
    std::string text = com + entry.device + " " + kDash + " " + entry.description;
    if (!entry.present) text += " (fehlt)";
    return text;
}

std::string MissingEntryText(const std::string& shownWhenOpened)
{
    return shownWhenOpened + " (fehlt)";
}

bool ComEntryEnabled(const ComEntry& entry) { return entry.present && !entry.path.empty(); }

std::vector<std::string> PortsListing(const ComAssignment& ports)
{
    std::vector<std::string> lines;
    for (const ComEntry& e : ports.entries) lines.push_back(ComEntryText(e));
    for (const SerialDevice& d : ports.unnumbered)
        lines.push_back(std::string("-     ") + d.device + " " + kDash + " " +
                        DescribeDevice(d, {d}) + " (keine COM-Nummer frei)");
    return lines;
}
