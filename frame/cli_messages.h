// The command lines' one message table: each message is written in the
// code in English, where it is used, and Msg gives it in the user's
// language: German when the locale's language is German (LANGUAGE first,
// then LC_ALL, LC_MESSAGES, LANG: the first one set decides; a value
// starting with "de"), English otherwise. The windows are German always.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

// Whether the command line speaks German now (read on each call).
bool CliGerman();

// The message in the user's language; a text without a German entry is
// given as it is.
const char* Msg(const char* english);
inline std::string Msg(const std::string& english) { return Msg(english.c_str()); }

// The message in German, whatever the locale (the windows' words).
const char* GermanMsg(const char* english);

// The message with {0}, {1}, ... replaced by values: for a sentence whose
// parts stand in another order in German.
std::string MsgFill(const char* english, std::initializer_list<std::string> values);
// The same in German (german) or English, whatever the locale: for a core
// message that a window shows in German and the command line in its language.
std::string MsgFill(bool german, const char* english, std::initializer_list<std::string> values);
// The same in the language given (the windows: German; the command line:
// CliGerman()).
const char* MsgIn(bool german, const char* english);
std::string MsgFillIn(bool german, const char* english, std::initializer_list<std::string> values);

// Whether the table has the message, and its German text differs from it.
bool HasGermanMsg(const char* english);

// The system's reason for an error number: in German our own words for the
// common ones (the system's may be English when its locale is), else the
// system's (strerror).
std::string SystemReason(int code, bool german);

// A text in both languages, as the layers below the windows and the
// command line give it (the HEX reader's reasons).
struct TwoLanguages {
    std::string german;
    std::string english;
    const std::string& In(bool inGerman) const { return inGerman ? german : english; }
};
// The message filled in each language with values given in each.
TwoLanguages MsgBoth(const char* english, std::initializer_list<TwoLanguages> values = {});
// A value that is the same in both (a number, a name).
inline TwoLanguages Same(const std::string& text) { return {text, text}; }

// A text joined elsewhere from known pieces (and values between them),
// each piece given in the user's language (in German for the windows).
template <std::size_t N>
std::string MsgPieces(std::string text, const char* const (&pieces)[N], bool german = CliGerman())
{
    std::size_t from = 0;
    for (const char* piece : pieces) {
        const std::size_t at = text.find(piece, from);
        if (at == std::string::npos) continue;
        const std::string given = german ? GermanMsg(piece) : piece;
        text.replace(at, std::string(piece).size(), given);
        from = at + given.size();
    }
    return text;
}

// Every row of the table, English and German (for the check that it is
// complete and that an English run says no German word of it).
struct MessageRow {
    const char* english;
    const char* german;
};
std::vector<MessageRow> MessageTable();

// The pieces of a port's fault reason that the virtual board gives (its
// other words are the system's or a path).
inline constexpr const char* kPortReasonPieces[] = {
    "virtual board: unplugged",
    "board state file not saved: ",
};
// A text with the system's English words for the common error numbers
// (strerror under a locale that is not German) in our German ones.
std::string GermanSystemWords(std::string text);

// A port's fault reason in the language given.
inline std::string PortReasonIn(bool german, const std::string& reason)
{
    const std::string text = MsgPieces(reason, kPortReasonPieces, german);
    return german ? GermanSystemWords(text) : text;
}
