// The command line the Windows C run time splits back into the arguments
// the compiler is given.
#include "files/run_process.h"

#include <gtest/gtest.h>

namespace {

TEST(QuoteWindowsArgument, SplitsBackIntoTheSameArgument)
{
    const struct {
        const char* arg;
        const char* quoted;
    } cases[] = {
        {"plain", "plain"},
        {"C:\\Users\\J\u00fcrgen\\blink.c", "C:\\Users\\J\u00fcrgen\\blink.c"},   // backslashes alone stay
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // doubled before the closing quote
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},                         // backslash before a quote: doubled, then \"
        {"tab\there", "\"tab\there\""},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteWindowsArgument(c.arg), c.quoted) << c.arg;
}

}  // namespace
