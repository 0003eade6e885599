// LoadHexFile over a table of files: what it stores, lists and reports, and
// that a refused file changes nothing.
#include "tests/hex/hex_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace {

const std::string kEnd = ":00000001FF";

// " 10 11 ..." for the bytes from..to.
std::string Hexes(int from, int to)
{
    std::string text;
    for (int b = from; b <= to; ++b) text += " " + ByteToHex(b);
    return text;
}

std::vector<int> Bytes(int from, int to)
{
    std::vector<int> data;
    for (int b = from; b <= to; ++b) data.push_back(b);
    return data;
}

struct LoadCase {
    std::string name;
    std::string content;
    bool ok = true;
    int records = 0;
    // What a refused or unfinished file reports.
    int problemLine = 0;
    std::string problem;  // expected part of the problem text
    // A stored file: its bytes, highest address and listing. A refused
    // file (stored = false) leaves the seeded state.
    bool stored = true;
    std::map<int, int> bytes;
    int highest = 0;
    std::vector<std::string> listing;
};

std::string FileWithoutEnd()
{
    std::string content;
    while (content.size() <= static_cast<std::size_t>(kHexFileLimit)) content += ":0100000055AA\n";
    return content;
}

std::vector<LoadCase> Cases()
{
    std::map<int, int> sixteen;
    for (int k = 0; k < 16; ++k) sixteen[0x20 + k] = k;
    std::map<int, int> thirtyTwo;
    for (int k = 0; k < 32; ++k) thirtyTwo[0x100 + k] = 0x10 + k;
    return {
        {.name = "end_record_only", .content = kEnd + "\r\n", .records = 1,
         .listing = {"", "0000 "}},
        {.name = "sixteen_bytes_at_0020",
         .content = Record(0x20, 0, Bytes(0, 15)) + "\r\n" + kEnd + "\r\n", .records = 2,
         .bytes = sixteen, .highest = 47, .listing = {"", "0020 " + Hexes(0, 15), "0000 "}},
        {.name = "thirty_two_bytes_with_continuation",
         .content = Record(0x100, 0, Bytes(0x10, 0x2F)) + "\r\n" + kEnd + "\r\n", .records = 2,
         .bytes = thirtyTwo, .highest = 0x11F,
         .listing = {"", "0100 " + Hexes(0x10, 0x1F), "     " + Hexes(0x20, 0x2F), "0000 "}},
        {.name = "type_02_stored_as_data", .content = ":020000021000EC\r\n" + kEnd + "\r\n",
         .records = 2, .bytes = {{0, 0x10}, {1, 0x00}}, .highest = 1,
         .listing = {"", "0000  10 00", "0000 "}},
        {.name = "records_after_end_ignored",
         .content = kEnd + "\r\n" + Record(0, 0, {0x55}) + "\r\n\r\nnot a record\r\n",
         .records = 1, .listing = {"", "0000 "}},
        {.name = "zero_count_record_lists_its_address", .content = ":00ABCD01FF\n",
         .records = 1, .listing = {"", "ABCD "}},
        {.name = "lower_case_digits", .content = ":0400a000abcdef12c2\n:00000001ff\n",
         .records = 2, .bytes = {{0xA0, 0xAB}, {0xA1, 0xCD}, {0xA2, 0xEF}, {0xA3, 0x12}},
         .highest = 0xA3, .listing = {"", "00A0  AB CD EF 12", "0000 "}},
        {.name = "lf_line_ends", .content = Record(2, 0, {1, 2}) + "\n" + kEnd + "\n",
         .records = 2, .bytes = {{2, 1}, {3, 2}}, .highest = 3,
         .listing = {"", "0002  01 02", "0000 "}},
        {.name = "no_line_end_after_end_record", .content = Record(0, 0, {9}) + "\r\n" + kEnd,
         .records = 2, .bytes = {{0, 9}}, .listing = {"", "0000  09", "0000 "}},
        {.name = "start_type_checksum_unexamined", .content = "x020000ZZ1234\n?0000000\n",
         .records = 2, .bytes = {{0, 0x12}, {1, 0x34}}, .highest = 1,
         .listing = {"", "0000  12 34", "0000 "}},
        {.name = "byte_at_5000", .content = Record(5000, 0, {0xAB}) + "\n" + kEnd + "\n",
         .records = 2, .bytes = {{5000, 0xAB}}, .highest = 5000,
         .listing = {"", "1388  AB", "0000 "}},
        // Unfinished: refused like a damaged file, nothing changes.
        {.name = "no_end_record", .content = Record(0x10, 0, {0x55}) + "\r\n", .ok = false,
         .records = 1, .problemLine = 2, .problem = "ends without a record of count 00",
         .stored = false},
        {.name = "empty_file", .content = "", .ok = false, .problemLine = 1,
         .problem = "ends without a record of count 00", .stored = false},
        // Refused: nothing changes.
        {.name = "data_above_5000",
         .content = Record(0, 0, {1}) + "\n" + Record(4999, 0, {1, 2, 3}) + "\n" + kEnd + "\n",
         .ok = false, .records = 1, .problemLine = 2,
         .problem = "data byte 3 at address 5001 (0x1389) lies above 5000", .stored = false},
        {.name = "address_wraps_from_ffff", .content = Record(0xFFFF, 0, {1, 2}) + "\n" + kEnd,
         .ok = false, .problemLine = 1, .problem = "address 65535 (0xFFFF) lies above 5000",
         .stored = false},
        {.name = "empty_line", .content = Record(0, 0, {1}) + "\r\n\r\n" + kEnd + "\r\n",
         .ok = false, .records = 1, .problemLine = 2, .problem = "empty line", .stored = false},
        {.name = "too_short_for_address", .content = ":0000\n", .ok = false, .problemLine = 1,
         .problem = "too short for the count and address fields (5 characters)",
         .stored = false},
        {.name = "data_runs_past_line_end", .content = ":10002000AABB\n" + kEnd, .ok = false,
         .problemLine = 1, .problem = "count 16 needs 41 characters, the line has 13",
         .stored = false},
        {.name = "trailing_cr_is_no_digit", .content = ":01000000A\r\n" + kEnd + "\r\n",
         .ok = false, .problemLine = 1, .problem = "count 1 needs 11 characters, the line has 10",
         .stored = false},
        {.name = "bad_count_digit", .content = ":1G002000\n", .ok = false, .problemLine = 1,
         .problem = "'G' at column 3 is not a hex digit (byte count)", .stored = false},
        {.name = "bad_address_digit", .content = kEnd.substr(0, 4) + "-00001\n", .ok = false,
         .problemLine = 1, .problem = "'-' at column 5 is not a hex digit (address)",
         .stored = false},
        {.name = "bad_data_digit", .content = ":02000000A_BB\n" + kEnd, .ok = false,
         .problemLine = 1, .problem = "'_' at column 11 is not a hex digit (data byte 1)",
         .stored = false},
        {.name = "nul_in_data", .content = std::string(":01000000\0" "5\n", 12) + kEnd,
         .ok = false, .problemLine = 1, .problem = "character 0x00 at column 10",
         .stored = false},
        {.name = "too_long_without_end", .content = FileWithoutEnd(), .ok = false,
         .records = static_cast<int>(kHexFileLimit / 14), .problemLine = 74899,
         .problem = "no record of count 00 within the first 1048576 bytes", .stored = false},
    };
}

class LoadHexFileTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadHexFileTest, StoresListsAndReports)
{
    const LoadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write("case.hex", c.content);

    LinesBox box;
    SeedState(box);
    ReaderState expected = Snapshot(box);
    if (c.stored) {
        expected.image.fill(0xFF);
        for (auto [address, value] : c.bytes) expected.image[address] = static_cast<std::uint8_t>(value);
        expected.highest = static_cast<std::uint16_t>(c.highest);
        expected.lines = c.listing;
    }

    const HexLoadResult r = LoadHexFile(path, &box);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(r.problemLine, c.problemLine);
    if (c.problem.empty()) EXPECT_EQ(r.problem, "");
    else EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    EXPECT_TRUE(Snapshot(box) == expected);
    EXPECT_EQ(box.lines, expected.lines);
    EXPECT_EQ(HighestAddress, expected.highest);

    // Without a listing box the image comes out the same.
    SeedState(box);
    const HexLoadResult again = LoadHexFile(path, nullptr);
    EXPECT_EQ(again.ok, c.ok);
    box.lines = expected.lines;
    EXPECT_TRUE(Snapshot(box) == expected);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadHexFileTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(LoadHexFileOpen, UnopenableFileChangesNothing)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string path;
        int err;
    } cases[] = {
        {"missing", (dir.path() / "missing.hex").string(), ENOENT},
        {"folder", dir.path().string(), EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinesBox box;
        SeedState(box);
        const ReaderState before = Snapshot(box);
        const HexLoadResult r = LoadHexFile(c.path, &box);
        EXPECT_FALSE(r.opened);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, std::strerror(c.err));
        EXPECT_EQ(r.records, 0);
        EXPECT_TRUE(Snapshot(box) == before);
    }
}

TEST(HexDigits, HexToByte)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0C", 12}, {"FF", 255}, {"9A", 154}, {"00", 0}, {"7F", 127}, {"A0", 160},
        {"0a", 10}, {"a0", 160}, {"ff", 255}, {"aB", 171}, {"Cd", 205},  // lower case: true values
        {"0G", 16}, {"G0", 0},  // other characters: the digit arithmetic, mod 256
        {"12345", 0x12},        // only the first two are read
        {"F", 0}, {"", 0},      // too short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexToByte(c.text), c.value);
    }
}

TEST(HexDigits, ByteToHex)
{
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "00"}, {9, "09"}, {10, "0A"}, {171, "AB"}, {255, "FF"}, {256, "00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ByteToHex(c.value), c.text);
        EXPECT_EQ(HexToByte(ByteToHex(c.value)), c.value & 0xFF);
    }
}

}  // namespace
