// What korvatest terminal sends for the keys a Windows console gives as
// UTF-16 (ReadConsoleW): the bytes of the console's text encoding, UTF-8,
// which the tool sets at its start (the same bytes a Linux terminal
// sends), so "ä" goes out as C3 A4 and an echo of it prints "ä" again.
#pragma once

#include <string>
#include <string_view>

class ConsoleKeys {
public:
    // The bytes for units read now. A surrogate pair split between two
    // reads is joined; a half without its other half sends U+FFFD.
    std::string Bytes(std::u16string_view units);
    // What a half pair held back at the end of the input sends.
    std::string Flush();

private:
    char16_t high_ = 0;   // the first half of a pair, waiting for its second
};
