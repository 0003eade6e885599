// LoadHexFile over a table of files: what it stores, lists and reports, and
// that a refused file changes nothing.
#include "parts/part.h"
#include "tests/support/hex_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Has no line end, so that each case adds its own or leaves it out. The checksum is the two's
// complement of the sum of the other bytes: 0 + 0 + 0 + 1 gives FF.
const std::string kEnd = ":00000001FF";

// " 10 11 ..." for the bytes from..to.
std::string Hexes(int from, int to)
{
    // Both ends are included. The blank before each byte joins the one after the address, which
    // makes the two blanks of a listing line: "0020 " + Hexes(0, 1) is "0020  00 01".
    std::string text;
    for (int b = from; b <= to; ++b) text += " " + ByteToHex(b);
    return text;
}

// Both ends are included, so Bytes(0, 15) gives the 16 data bytes of one full listing line.
std::vector<int> Bytes(int from, int to)
{
    std::vector<int> data;
    for (int b = from; b <= to; ++b) data.push_back(b);
    return data;
}

// One file and what loading it must give. The defaults describe a stored file without data, so a
// case names only what differs. The designated initializers in Cases() must follow the order of
// the members here, so a new member has to go where the cases can name it in turn.
struct LoadCase {
    std::string name;
    std::string content;
    bool ok = true;
    // Counts the records accepted, the end record included. For a refused file these are the ones
    // before the problem: a good first line and a bad second one give 1.
    int records = 0;
    // What a refused or unfinished file reports.
    int problemLine = 0;
    // Searched for within the reported text, so a case may quote just the telling part. Left
    // empty, it demands that no problem is reported at all.
    std::string problem;  // expected part of the problem text
    // A stored file: its bytes, highest address and listing. A refused
    // file (stored = false) leaves the seeded state.
    bool stored = true;
    // Address to value. Every address that is not named here must read 0xFF after the load.
    std::map<int, int> bytes;
    // Stays 0 for a file that stores nothing, the same as for one whose single byte lies at
    // address 0; the bytes tell the two apart.
    int highest = 0;
    std::vector<std::string> listing;
};

std::string FileWithoutEnd()
{
    // Each line is a valid record of 14 characters, line feed included, so nothing but the size
    // can be wrong. With a limit of 1048576 the loop stops after 74899 lines (1048586 characters).
    // 74898 of them fit whole within the limit, which gives the record count and the problem line
    // the case expects.
    std::string content;
    while (content.size() <= static_cast<std::size_t>(kHexFileLimit)) content += ":0100000055AA\n";
    return content;
}

// Every stored listing starts with an empty line, the one line an emptied box holds, followed by a
// line for each 16 data bytes or part of them; continuation lines carry blanks in place of the
// address. Problem lines and columns count from 1.
std::vector<LoadCase> Cases()
{
    // The last of the 16 bytes lies at 0x20 + 15 = 47, the highest address its case expects.
    std::map<int, int> sixteen;
    for (int k = 0; k < 16; ++k) sixteen[0x20 + k] = k;
    std::map<int, int> thirtyTwo;
    for (int k = 0; k < 32; ++k) thirtyTwo[0x100 + k] = 0x10 + k;
    // A record of n data bytes needs 1 + 2 + 4 + 2 + 2n + 2 characters for colon, count, address,
    // type, data and checksum: 13 for one byte, 43 for sixteen. Data therefore starts in column
    // 10, and the '_' in ":02000000A_BB00" is in column 11. The NUL case passes its length, 14,
    // because a plain literal would end at the NUL, and splits the literal so that the 5 is not
    // read as part of the octal escape.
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
        // Address records with a zero base and start address records are
        // listed and store nothing.
        {.name = "address_and_start_records_store_nothing",
         .content = ":020000020000FC\r\n:020000040000FA\r\n:0400000300000000F9\r\n" +
                    Record(0x10, 0, {0x55}) + "\r\n:04000005000000CD2A\r\n" + kEnd + "\r\n",
         .records = 6, .bytes = {{0x10, 0x55}}, .highest = 0x10,
         .listing = {"", "0000  00 00", "0000  00 00", "0000  00 00 00 00", "0010  55",
                     "0000  00 00 00 CD", "0000 "}},
        {.name = "empty_data_record_does_not_end",
         .content = Record(0x10, 0, {}) + "\n" + Record(0x20, 0, {7}) + "\n" + kEnd + "\n",
         .records = 3, .bytes = {{0x20, 7}}, .highest = 0x20, .listing = {"", "0010 ", "0020  07", "0000 "}},
        {.name = "blanks_after_the_checksum", .content = Record(0, 0, {3}) + " \t\r\n" + kEnd,
         .records = 2, .bytes = {{0, 3}}, .listing = {"", "0000  03", "0000 "}},
        {.name = "records_after_end_ignored",
         .content = kEnd + "\r\n" + Record(0, 0, {0x55}) + "\r\n\r\nnot a record\r\n",
         .records = 1, .listing = {"", "0000 "}},
        {.name = "zero_count_record_lists_its_address", .content = ":00ABCD0187\n",
         .records = 1, .listing = {"", "ABCD "}},
        {.name = "lower_case_digits", .content = ":0400a000abcdef12e3\n:00000001ff\n",
         .records = 2, .bytes = {{0xA0, 0xAB}, {0xA1, 0xCD}, {0xA2, 0xEF}, {0xA3, 0x12}},
         .highest = 0xA3, .listing = {"", "00A0  AB CD EF 12", "0000 "}},
        {.name = "lf_line_ends", .content = Record(2, 0, {1, 2}) + "\n" + kEnd + "\n",
         .records = 2, .bytes = {{2, 1}, {3, 2}}, .highest = 3,
         .listing = {"", "0002  01 02", "0000 "}},
        {.name = "no_line_end_after_end_record", .content = Record(0, 0, {9}) + "\r\n" + kEnd,
         .records = 2, .bytes = {{0, 9}}, .listing = {"", "0000  09", "0000 "}},
        {.name = "byte_at_5000", .content = Record(5000, 0, {0xAB}) + "\n" + kEnd + "\n",
         .records = 2, .bytes = {{5000, 0xAB}}, .highest = 5000,
         .listing = {"", "1388  AB", "0000 "}},
        // Unfinished: refused like a damaged file, nothing changes.
        {.name = "no_end_record", .content = Record(0x10, 0, {0x55}) + "\r\n", .ok = false,
         .records = 1, .problemLine = 2, .problem = "endet ohne Endesatz (Typ 01)",
         .stored = false},
        {.name = "empty_file", .content = "", .ok = false, .problemLine = 1,
         .problem = "endet ohne Endesatz (Typ 01)", .stored = false},
        // Damaged lines: refused, nothing changes.
        {.name = "no_start_code", .content = "00000001FF\r\n", .ok = false, .problemLine = 1,
         .problem = "beginnt nicht mit ':', sondern mit '0'", .stored = false},
        {.name = "no_start_code_on_a_data_line",
         .content = Record(0, 0, {1}) + "\n" + Record(0x10, 0, {2}).substr(1) + "\n" + kEnd,
         .ok = false, .records = 1, .problemLine = 2, .problem = "beginnt nicht mit ':'",
         .stored = false},
        {.name = "checksum_mismatch", .content = ":0100000055AB\n" + kEnd, .ok = false,
         .problemLine = 1, .problem = "Pr\u00fcfsumme falsch: erwartet AA, in der Zeile steht AB",
         .stored = false},
        {.name = "checksum_of_the_end_record",
         .content = Record(0, 0, {1}) + "\n:00000001FE\n", .ok = false, .records = 1,
         .problemLine = 2, .problem = "erwartet FF, in der Zeile steht FE", .stored = false},
        {.name = "missing_checksum", .content = ":0100000055\n" + kEnd, .ok = false,
         .problemLine = 1, .problem = "brauchen 13 Zeichen, die Zeile hat 11", .stored = false},
        {.name = "segment_base_not_zero", .content = ":020000021000EC\r\n" + kEnd,
         .ok = false, .problemLine = 1, .problem = "Typ 02 setzt die Basisadresse 0x10000",
         .stored = false},
        {.name = "linear_base_not_zero",
         .content = Record(0, 0, {1}) + "\n" + Record(0, 4, {0x00, 0x01}) + "\n" + kEnd,
         .ok = false, .records = 1, .problemLine = 2,
         .problem = "Typ 04 setzt die Basisadresse 0x10000", .stored = false},
        {.name = "address_record_of_three_bytes", .content = Record(0, 2, {0, 0, 0}) + "\n" + kEnd,
         .ok = false, .problemLine = 1, .problem = "Typ 02 mit 3 statt 2 Datenbytes",
         .stored = false},
        {.name = "start_record_of_two_bytes", .content = Record(0, 5, {0, 0}) + "\n" + kEnd,
         .ok = false, .problemLine = 1, .problem = "Typ 05 mit 2 statt 4 Datenbytes",
         .stored = false},
        {.name = "end_record_with_data", .content = Record(0, 1, {0xAA}) + "\n", .ok = false,
         .problemLine = 1, .problem = "Endesatz (Typ 01) mit 1 Datenbytes", .stored = false},
        {.name = "unknown_record_type", .content = Record(0, 6, {1}) + "\n" + kEnd, .ok = false,
         .problemLine = 1, .problem = "unbekannter Satztyp 06", .stored = false},
        {.name = "bad_type_digit", .content = ":010000G0AA\n" + kEnd, .ok = false,
         .problemLine = 1, .problem = "'G' in Spalte 8 ist keine Hex-Ziffer (Satztyp)",
         .stored = false},
        {.name = "text_after_the_checksum", .content = Record(0, 0, {1}) + "FF\n" + kEnd,
         .ok = false, .problemLine = 1, .problem = "nach der Pr\u00fcfsumme steht noch 'F' (Spalte 14)",
         .stored = false},
        // Refused: nothing changes.
        {.name = "data_above_5000",
         .content = Record(0, 0, {1}) + "\n" + Record(4999, 0, {1, 2, 3}) + "\n" + kEnd + "\n",
         .ok = false, .records = 1, .problemLine = 2,
         .problem = "Datenbyte 3 an Adresse 5001 (0x1389) liegt \u00fcber 5000", .stored = false},
        {.name = "address_wraps_from_ffff", .content = Record(0xFFFF, 0, {1, 2}) + "\n" + kEnd,
         .ok = false, .problemLine = 1, .problem = "Adresse 65535 (0xFFFF) liegt \u00fcber 5000",
         .stored = false},
        {.name = "empty_line", .content = Record(0, 0, {1}) + "\r\n\r\n" + kEnd + "\r\n",
         .ok = false, .records = 1, .problemLine = 2, .problem = "leere Zeile", .stored = false},
        {.name = "too_short_for_the_type", .content = ":0000000\n", .ok = false, .problemLine = 1,
         .problem = "zu kurz f\u00fcr Anzahl, Adresse und Satztyp (8 Zeichen)",
         .stored = false},
        {.name = "data_runs_past_line_end", .content = ":10002000AABB\n" + kEnd, .ok = false,
         .problemLine = 1, .problem = "16 Datenbytes und die Pr\u00fcfsumme brauchen 43 Zeichen, die Zeile hat 13",
         .stored = false},
        {.name = "trailing_cr_is_no_digit", .content = ":01000000A\r\n" + kEnd + "\r\n",
         .ok = false, .problemLine = 1, .problem = "brauchen 13 Zeichen, die Zeile hat 10",
         .stored = false},
        {.name = "bad_count_digit", .content = ":1G002000\n", .ok = false, .problemLine = 1,
         .problem = "'G' in Spalte 3 ist keine Hex-Ziffer (Anzahl)", .stored = false},
        {.name = "bad_address_digit", .content = kEnd.substr(0, 4) + "-00001\n", .ok = false,
         .problemLine = 1, .problem = "'-' in Spalte 5 ist keine Hex-Ziffer (Adresse)",
         .stored = false},
        {.name = "bad_data_digit", .content = ":02000000A_BB00\n" + kEnd, .ok = false,
         .problemLine = 1, .problem = "'_' in Spalte 11 ist keine Hex-Ziffer (Datenbyte 1)",
         .stored = false},
        {.name = "nul_in_data", .content = std::string(":01000000\0" "5FF\n", 14) + kEnd,
         .ok = false, .problemLine = 1, .problem = "das Zeichen 0x00 in Spalte 10",
         .stored = false},
        {.name = "too_long_without_end", .content = FileWithoutEnd(), .ok = false,
         .records = static_cast<int>(kHexFileLimit / 14), .problemLine = 74899,
         .problem = "kein Endesatz (Typ 01) in den ersten 1048576 Bytes", .stored = false},
    };
}

class LoadHexFileTest : public testing::TestWithParam<LoadCase> {};

// Runs each case three ways: from the file with a listing box, from the file without one, and from
// the text in memory. The image and the highest address are shared by all loads, so the state is
// seeded again before each way; otherwise a load that did nothing would pass on the result of the
// one before.
TEST_P(LoadHexFileTest, StoresListsAndReports)
{
    const LoadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write("case.hex", c.content);

    LinesBox box;
    // The seed makes "unchanged" visible: a refused file must leave exactly this snapshot, and a
    // stored one must replace all of it.
    SeedState(box);
    ReaderState expected = Snapshot(box);
    if (c.stored) {
        // A stored file replaces the whole image, not just the addresses it names, so leftovers of
        // the seed count as a failure. For sixteen_bytes_at_0020, 0x20 .. 0x2F hold 0 .. 15 and
        // the rest is 0xFF.
        expected.image.fill(0xFF);
        for (auto [address, value] : c.bytes) expected.image[address] = static_cast<std::uint8_t>(value);
        expected.highest = static_cast<std::uint16_t>(c.highest);
        expected.lines = c.listing;
    }

    const HexLoadResult r = LoadHexFile(path, &box);
    EXPECT_TRUE(r.opened);
    // A damaged file is still opened and read, so its fault belongs in problem; error is for files
    // that could not be opened.
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(r.problemLine, c.problemLine);
    if (c.problem.empty()) EXPECT_EQ(r.problem, "");
    else EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    EXPECT_TRUE(Snapshot(box) == expected);
    // The lines and the highest address are already part of the snapshot. Comparing them again on
    // their own makes a failure print both values, which the plain true or false above does not.
    EXPECT_EQ(box.lines, expected.lines);
    EXPECT_EQ(HighestAddress, expected.highest);

    // The map hands out its addresses in rising order, and the stored files of the table have
    // their data in that order too. A refused file must report no stored address, even if good
    // data records came before the fault.
    std::vector<std::uint16_t> stored;
    if (c.stored)
        for (auto [address, value] : c.bytes) stored.push_back(static_cast<std::uint16_t>(address));
    EXPECT_EQ(r.stored, stored);
    EXPECT_EQ(r.dataBytes, static_cast<int>(stored.size()));

    // Without a listing box the image comes out the same.
    SeedState(box);
    const HexLoadResult again = LoadHexFile(path, nullptr);
    EXPECT_EQ(again.ok, c.ok);
    // The load had no box to write to, so box still holds the seeded lines. Putting in the
    // expected ones leaves the image and the highest address as what is really compared.
    box.lines = expected.lines;
    EXPECT_TRUE(Snapshot(box) == expected);

    // The text in memory reads as the file does.
    SeedState(box);
    const HexLoadResult text = LoadHexText(c.content, &box);
    EXPECT_TRUE(text.opened);
    EXPECT_EQ(text.ok, r.ok);
    EXPECT_EQ(text.records, r.records);
    EXPECT_EQ(text.problemLine, r.problemLine);
    // Compared whole with the text from the file, not just in part, so both ways in must word a
    // problem alike.
    EXPECT_EQ(text.problem, r.problem);
    EXPECT_EQ(text.stored, r.stored);
    EXPECT_TRUE(Snapshot(box) == expected);
}

// The case name becomes part of the test name, so it has to be unique and made of ASCII letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, LoadHexFileTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// What program and upload ask for: at least one data byte.
TEST(LoadHexFileNeedData, AFileWithoutDataIsRefusedAndChangesNothing)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string content;
        bool ok;
        int problemLine;
    } cases[] = {
        {"end record only", ":00000001FF\n", false, 1},
        {"address and start records", ":020000040000FA\n:04000005000000CD2A\n:00000001FF\n", false, 3},
        {"empty data record", Record(0x10, 0, {}) + "\n:00000001FF\n", false, 2},
        {"one data byte", Record(0x10, 0, {0}) + "\n:00000001FF\n", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinesBox box;
        SeedState(box);
        const ReaderState before = Snapshot(box);
        const HexLoadResult r = LoadHexFile(dir.Write("f.hex", c.content), &box, true);
        EXPECT_EQ(r.ok, c.ok);
        // Lack of data is the one reason for refusal in this table, so noData must be the exact
        // opposite of ok.
        EXPECT_EQ(r.noData, !c.ok);
        EXPECT_EQ(r.problemLine, c.problemLine);
        if (!c.ok) {
            EXPECT_TRUE(Snapshot(box) == before);
            EXPECT_NE(r.problem.find("keine Daten"), std::string::npos) << r.problem;
        }
        // Without needData the same file loads (the listing command shows it).
        SeedState(box);
        // Run for every row, also those just refused: with the need for data left at its default
        // they must load, which shows that nothing else is wrong with them.
        EXPECT_TRUE(LoadHexText(c.content, &box).ok);
    }
}

// Only a regular file is read. A FIFO (whose open would wait for a writer),
// a link (a pipe as /dev/fd/N too), a device or a folder is refused at
// once, saying what it is, and changes nothing.
TEST(LoadHexFileOpen, OnlyARegularFileIsOpened)
{
    TempDir dir;
    // A file that loads, used as the target of the link. The link is then refused for being a
    // link, not for what it leads to.
    const std::string good = dir.Write("good.hex", Record(0x20, 0, {1, 2, 3}) + "\n" + kEnd + "\n");
    const std::string fifo = (dir.path() / "fifo.hex").string();
    // Asserted, because without the FIFO its row would test a missing file instead.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = (dir.path() / "link.hex").string();
    std::filesystem::create_symlink(good, link);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);   // the writer stays open: a read would wait for ever
    // On Linux the entries below /dev/fd are symbolic links, so the pipe is expected to be
    // reported as a link and not as a FIFO. Its descriptor has to stay open until the loop is
    // done, or the path would no longer exist.
    const struct {
        const char* name;
        std::string path;
        NotRegular kind;
        const char* words;
    } cases[] = {
        {"FIFO", fifo, NotRegular::Fifo, "a FIFO, not a regular file"},
        {"link to a good file", link, NotRegular::Link, "a link, not a regular file"},
        {"pipe as /dev/fd", "/dev/fd/" + std::to_string(fds[0]), NotRegular::Link, "a link, not a regular file"},
        {"device", "/dev/zero", NotRegular::Device, "a device, not a regular file"},
        {"folder", dir.path().string(), NotRegular::Folder, "a folder, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinesBox box;
        SeedState(box);
        const ReaderState before = Snapshot(box);
        const HexLoadResult r = LoadHexFile(c.path, &box);
        EXPECT_FALSE(r.opened);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.notRegular, c.kind);
        // The whole text is compared here, since these words are the reader's own and not the
        // system's.
        EXPECT_EQ(r.error, c.words);
        EXPECT_EQ(r.records, 0);
        EXPECT_TRUE(Snapshot(box) == before);
    }
    close(fds[0]);
    close(fds[1]);
    LinesBox box;
    // The counterpart to the link row: the same file, named directly, loads.
    EXPECT_TRUE(LoadHexFile(good, &box).ok);
}

TEST(LoadHexFileOpen, UnopenableFileChangesNothing)
{
    TempDir dir;
    LinesBox box;
    SeedState(box);
    const ReaderState before = Snapshot(box);
    const HexLoadResult r = LoadHexFile((dir.path() / "missing.hex").string(), &box);
    EXPECT_FALSE(r.opened);
    EXPECT_FALSE(r.ok);
    // Tells a file that cannot be opened from one that was refused for its kind; both leave opened
    // false.
    EXPECT_EQ(r.notRegular, NotRegular::No);
    EXPECT_FALSE(r.error.empty());   // the system's words (errno's on Linux, Windows' own there)
    EXPECT_EQ(r.records, 0);
    EXPECT_TRUE(Snapshot(box) == before);
}

// Names beyond ASCII are the user's folders and files as they are named
// (on Windows through the wide calls: the names are UTF-8).
TEST(LoadHexFileOpen, UmlautsInFolderAndFileNames)
{
    TempDir dir;
    // A path built from a u8string is read as UTF-8 on every system, while one built from a
    // std::string uses the system's narrow encoding, on Windows a code page. The test has to
    // create the names this way to meet the ones LoadHexFile is given as plain UTF-8 strings.
    const auto utf8 = [](const std::string& name) { return std::filesystem::path(std::u8string(name.begin(), name.end())); };
    const std::string folder = dir.path().string() + "/J\u00fcrgen";
    const std::string name = folder + "/\u00dcbung.hex";
    std::filesystem::create_directory(utf8(folder));
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before it is loaded.
    std::ofstream(utf8(name), std::ios::binary) << Record(0x40, 0, {7, 8}) << "\n" << kEnd << "\n";
    LinesBox box;
    const HexLoadResult r = LoadHexFile(name, &box);
    EXPECT_TRUE(r.ok) << r.error << r.problem;
    EXPECT_EQ(r.stored, (std::vector<std::uint16_t>{0x40, 0x41}));
}

TEST(HexDigits, HexToByte)
{
    // HexToByte does not check its digits. 'G' counts as 16, one past 'F', so "0G" gives 0 · 16 +
    // 16 = 16 and "G0" gives 16 · 16 + 0 = 256, which is 0 mod 256. Callers that must refuse such
    // text have to look at the characters themselves.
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
    // Only the low byte is written, so 256 gives "00" and the way back gives 256 & 0xFF = 0.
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

// The image holds the largest part's flash; korvaisp reads a file up to
// its last address (the part is known only from the chip's signature),
// korvatest up to 5000 as before.
TEST(LoadHexReach, TheImageHoldsTheLargestPartsFlash)
{
    // Taken from the parts table, so adding a part with more flash fails here until the image
    // grows with it.
    int largest = 0;
    for (const Part& p : Parts()) largest = std::max(largest, p.flashBytes);
    EXPECT_EQ(kFlashImageSize, largest);

    // The last address is itself allowed: with 0x1FFF a byte at 0x1FFF loads and one at 0x2000
    // does not. The last row asks for far more than the image holds, and the limit falls back to
    // 8191, the image's last index.
    const struct {
        int address;
        int lastAddress;
        bool ok;
        const char* problem;
    } rows[] = {
        {0x1FFF, 0x1FFF, true, ""},
        {0x2000, 0x1FFF, false, "an Adresse 8192 (0x2000) liegt \u00fcber 8191"},
        {5001, 0x1FFF, true, ""},
        {5001, kHexLastAddress, false, "an Adresse 5001 (0x1389) liegt \u00fcber 5000"},
        {0x2000, 1 << 20, false, "liegt \u00fcber 8191"},  // never beyond the image
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        const HexLoadResult r =
            LoadHexText(Record(row.address, 0, {0xAB}) + "\n" + kEnd + "\n", nullptr, false, row.lastAddress);
        EXPECT_EQ(r.ok, row.ok) << r.problem;
        if (row.ok) {
            // The image is looked at only for a loaded row, because 0x2000 in the refused ones is
            // one past its end.
            EXPECT_EQ(FlashImage[row.address], 0xAB);
            EXPECT_EQ(HighestAddress, row.address);
        } else {
            EXPECT_NE(r.problem.find(row.problem), std::string::npos) << r.problem;
        }
    }
}
