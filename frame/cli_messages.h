// The command lines' one message table: each message is written in the
// code in English, where it is used, and Msg gives it in the user's
// language: German when the locale's language is German (LANGUAGE first,
// then LC_ALL, LC_MESSAGES, LANG: the first one set decides; a value
// starting with "de"), English otherwise. The windows are German always.
#pragma once

#include <string>

// Whether the command line speaks German now (read on each call).
bool CliGerman();

// The message in the user's language; a text without a German entry is
// given as it is.
const char* Msg(const char* english);
inline std::string Msg(const std::string& english) { return Msg(english.c_str()); }

// The number of messages in the table.
int CliMessageCount();
