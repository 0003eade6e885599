// The hex listing's 261-line rule: a record that finds more than 260 lines in
// the box empties it and is listed on the first line.
#include "tests/support/hex_fixture.h"

#include <gtest/gtest.h>

namespace {

// A file of `records` data records of `size` bytes each, back to back from
// address 0, then the end record; bytes hold their address mod 256.
std::string File(int records, int size)
{
    std::string content;
    for (int r = 0; r < records; ++r) {
        std::vector<int> data;
        for (int k = 0; k < size; ++k) data.push_back((r * size + k) & 0xFF);
        content += Record(r * size, 0, data) + "\r\n";
    }
    return content + ":00000001FF\r\n";
}

TEST(HexListing, BoxOfMoreThan260LinesIsEmptiedBeforeTheNextRecord)
{
    const struct {
        const char* name;
        int records, size;
        int lines;  // lines in the box after the load
        std::vector<std::string> head, tail;  // its first and last lines
    } cases[] = {
        // 1 empty + 259 records = 260 lines: the end record still goes below.
        {"259 records", 259, 1, 261, {"", "0000  00"}, {"0102  02", "0000 "}},
        // 261 lines: the end record starts afresh.
        {"260 records", 260, 1, 1, {"0000 "}, {"0000 "}},
        {"261 records", 261, 1, 2, {"0104  04", "0000 "}, {"0104  04", "0000 "}},
        // Continuation lines count: 1 + 130 · 2 = 261.
        {"130 long records", 130, 32, 1, {"0000 "}, {"0000 "}},
        {"131 long records", 131, 32, 3,
         {"1040  40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F",
          "      50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F"},
         {"      50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F", "0000 "}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinesBox box;
        const HexLoadResult r = LoadHexFile(dir.Write("listing.hex", File(c.records, c.size)), &box);
        ASSERT_TRUE(r.ok) << r.problem;
        EXPECT_EQ(r.records, c.records + 1);
        ASSERT_EQ(box.Count(), c.lines);
        const std::vector<std::string> head(box.lines.begin(), box.lines.begin() + c.head.size());
        const std::vector<std::string> tail(box.lines.end() - c.tail.size(), box.lines.end());
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(tail, c.tail);
        EXPECT_EQ(HighestAddress, c.records * c.size - 1);
    }
}

}  // namespace
