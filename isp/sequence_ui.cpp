#include "isp/sequence_ui.h"

std::string HexLoadMessage(const std::string& file, const HexLoadResult& r)
{
    std::string text = "Die Datei \"" + file + "\" ";
    if (!r.opened) {
        text += "kann nicht ge\u00f6ffnet werden";
        // What the name is, in German; else the system's own words, quoted
        // inside the German sentence.
        if (r.notRegular != NotRegular::No)
            text += std::string(": ") + NotRegularWords(r.notRegular, true);
        else if (!r.error.empty())
            text += " (Meldung des Systems: \u201e" + r.error + "\u201c)";
    } else if (r.noData) {
        text += "enth\u00e4lt keine Daten: kein Datensatz (Typ 00) mit wenigstens einem Byte";
    } else {
        text += "ist keine g\u00fcltige HEX-Datei";
        if (r.problemLine > 0) text += " (Zeile " + std::to_string(r.problemLine) + ")";
        if (!r.problem.empty()) text += ": " + r.problem;
    }
    return text + ".";
}

bool LoadHexOrTell(SequenceUi& ui, const std::string& file, ListingBox* listing,
                   const std::string& consequence, bool needData, HexLoadResult* result,
                   int lastAddress)
{
    const HexLoadResult r = LoadHexFile(file, listing, needData, lastAddress);
    if (result) *result = r;
    if (r.ok) return true;
    ui.ShowMessage(HexLoadMessage(file, r) + "\n" + consequence);
    return false;
}
