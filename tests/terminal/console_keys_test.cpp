// The keys a Windows console gives korvatest terminal (UTF-16, read by
// ReadConsoleW) as the bytes sent to the chip: UTF-8, as a Linux terminal
// sends them, pairs joined across reads, a lone half as U+FFFD.
#include "testbench/cli/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& bytes)
{
    std::string text;
    for (unsigned char b : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%s%02X", text.empty() ? "" : " ", b);
        text += two;
    }
    return text;
}

TEST(ConsoleKeys, KeysGoOutAsUtf8)
{
    const struct {
        const char* name;
        std::vector<std::u16string> reads;  // one ReadConsoleW each
        const char* sent;                   // all bytes, the end included
    } cases[] = {
        {"ASCII and Enter", {u"K\r\n"}, "4B 0D 0A"},
        {"umlauts", {u"\u00e4\u00f6\u00fc\u00df\u00c4"}, "C3 A4 C3 B6 C3 BC C3 9F C3 84"},
        {"euro sign", {u"\u20ac"}, "E2 82 AC"},
        {"a pair", {u"\U0001F600"}, "F0 9F 98 80"},
        {"a pair split between two reads", {u"a\xD83D", u"\xDE00" "b"}, "61 F0 9F 98 80 62"},
        {"a second half alone", {u"\xDE00" "a"}, "EF BF BD 61"},
        {"a first half before another key", {u"\xD83D" "a"}, "EF BF BD 61"},
        {"a first half at the end", {u"x\xD83D"}, "78 EF BF BD"},
        {"a control key", {u"\x01\x1b"}, "01 1B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleKeys keys;
        std::string sent;
        for (const std::u16string& read : c.reads) sent += keys.Bytes(read);
        sent += keys.Flush();
        EXPECT_EQ(Hex(sent), c.sent);
    }
}

}  // namespace
