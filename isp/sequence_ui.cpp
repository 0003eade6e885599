/*
 * Loads a HEX file for a sequence and, when that fails, turns the reader's result into one
 * sentence for the user. LoadHexOrTell passes the failed result to HexLoadMessage, which tests for
 * an unopened file first, then for missing data, then for a bad line.
 */
#include "isp/sequence_ui.h"

#include "frame/cli_messages.h"

std::string HexLoadMessage(const std::string& file, const HexLoadResult& r, bool german)
{
    if (!r.opened) {
        if (r.notRegular != NotRegular::No)
            return MsgFillIn(german, "The file \"{0}\" cannot be opened: {1}.", {file, NotRegularWords(r.notRegular, german)});
        // The system's own words, quoted in the sentence.
        const std::string why = r.errorCode != 0 ? SystemReason(r.errorCode, german) : r.error;
        // Without an error code the reader's own text is used, and that may be empty.
        if (why.empty()) return MsgFillIn(german, "The file \"{0}\" cannot be opened.", {file});
        return MsgFillIn(german, "The file \"{0}\" cannot be opened (the system says: \"{1}\").", {file, why});
    }
    if (r.noData) return MsgFillIn(german, "The file \"{0}\" holds no data: no record (type 00) with at least one byte.", {file});
    // Line and reason are named only when both are known; otherwise the general sentence below is
    // used.
    if (r.problemLine > 0 && !r.Problem(german).empty())
        return MsgFillIn(german, "The file \"{0}\" is no valid HEX file (line {1}): {2}.",
                         {file, std::to_string(r.problemLine), r.Problem(german)});
    return MsgFillIn(german, "The file \"{0}\" is no valid HEX file.", {file});
}

bool LoadHexOrTell(SequenceUi& ui, const std::string& file, ListingBox* listing,
                   const std::string& consequence, bool needData, HexLoadResult* result,
                   int lastAddress)
{
    const HexLoadResult r = LoadHexFile(file, listing, needData, lastAddress);
    // Copied before the check, so the caller gets the details of a failed load too.
    if (result) *result = r;
    if (r.ok) return true;
    ui.ShowMessage(HexLoadMessage(file, r, ui.German()) + "\n" + MsgIn(ui.German(), consequence.c_str()));
    return false;
}
