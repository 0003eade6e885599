// Windows only: UTF-8 names to wide paths and back, and the system's own
// words for an error code.
#pragma once

#include <string>

// The wide form of a UTF-8 text ("" stays ""); invalid bytes become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

// "The system cannot find the file specified. (2)": the system's message
// for a GetLastError() value, in the user's language, without the line
// break, with the number after it.
std::string SystemErrorText(unsigned long code);

// The errno value nearest to a GetLastError() value (EIO for the rest), for
// callers that tell failures apart the POSIX way.
int ErrnoFromSystemError(unsigned long code);
