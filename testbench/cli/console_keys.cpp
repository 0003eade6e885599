// UTF-16 console keys to the UTF-8 bytes the terminal sends.
#include "testbench/cli/console_keys.h"

namespace {

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// A first half at the end of units stays in high_, so a pair split over two calls is still joined.
std::string ConsoleKeys::Bytes(std::u16string_view units)
{
    std::string out;
    for (const char16_t u : units) {
        if (high_ && IsLow(u)) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (u - 0xDC00));
            high_ = 0;
            continue;
        }
        if (high_) AppendUtf8(out, kReplacement);   // a first half without its second
        // The current unit is still handled below, so of two first halves in a row the second
        // stays pending.
        high_ = 0;
        if (IsHigh(u))
            high_ = u;
        else
            AppendUtf8(out, IsLow(u) ? kReplacement : u);
    }
    return out;
}

// Belongs after the last Bytes call, or a pending first half goes unreported; a second Flush
// returns nothing.
std::string ConsoleKeys::Flush()
{
    std::string out;
    if (high_) AppendUtf8(out, kReplacement);
    high_ = 0;
    return out;
}
