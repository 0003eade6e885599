// The command lines' shared parts: arguments, progress, the HEX text of a
// read-back and the addresses a load stored.
#include "frame/cli_common.h"
#include "isp/isp_read.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(CliArgs, OptionsWordsAndErrors)
{
    struct Row {
        std::vector<const char*> argv;
        std::vector<std::string> words;
        std::string port;
        std::string error;
    };
    const Row rows[] = {
        {{"t", "program", "a.hex", "--port", "COM3"}, {"program", "a.hex"}, "COM3", ""},
        {{"t", "--port=COM4", "read", "--", "-x.hex"}, {"read", "-x.hex"}, "COM4", ""},
        {{"t", "signature", "--port"}, {"signature"}, "", "--port needs a value"},
        {{"t", "erase", "--force=1"}, {"erase"}, "", "--force takes no value"},
        {{"t", "erase", "-q"}, {"erase"}, "", "unknown option -q"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argv[1]);
        const CliArgs a = ParseCliArgs(static_cast<int>(row.argv.size()), row.argv.data(), {"--port"},
                                       {"--force", "--help"});
        EXPECT_EQ(a.error, row.error);
        if (!row.error.empty()) continue;
        EXPECT_EQ(a.words, row.words);
        EXPECT_EQ(a.values.count("--port") ? a.values.at("--port") : "", row.port);
    }
    const char* help[] = {"t", "-h"};
    EXPECT_TRUE(ParseCliArgs(2, help, {}, {"--help"}).Has("--help"));
}

TEST(CliUi, BarOnATerminalLinesOtherwise)
{
    struct Row {
        bool terminal;
        std::string err;
    };
    const Row rows[] = {
        {false, "Write 1/2\nWrite 2/2\nkorvaisp: note\n"},
        {true, "\rWrite [################................] 1/2"
               "\rWrite [################################] 2/2\n"
               "korvaisp: note\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.terminal);
        std::ostringstream out, err;
        CliStreams io{out, err, row.terminal};
        CliUi ui("korvaisp", io);
        ui.SetLabel("Write");
        ui.SetMax(2);
        ui.SetPosition(1);
        ui.SetPosition(2);
        ui.SetPosition(0);
        ui.ShowMessage("note");
        EXPECT_EQ(err.str(), row.err);
        EXPECT_EQ(out.str(), "");
    }
}

TEST(IntelHexText, RecordsWithChecksumsAndTheEndRecord)
{
    EXPECT_EQ(IntelHexText({0x01, 0x02}), ":020000000102FB\r\n:00000001FF\r\n");
    std::vector<std::uint8_t> data(17, 0xFF);
    EXPECT_EQ(IntelHexText(data),
              ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n:01001000FFF0\r\n:00000001FF\r\n");
}

TEST(StoredAddresses, EveryByteOfEveryRecordAlsoBeyondTheMemosLength)
{
    // 300 one-byte records: more lines than the memo keeps.
    std::string text;
    for (int a = 0; a < 300; ++a) {
        const int address = 2 * a + 1;
        const int sum = 1 + (address >> 8) + (address & 0xFF) + 0xAB;
        text += ":01" + ByteToHex(address >> 8) + ByteToHex(address) + "00AB" + ByteToHex(-sum) + "\r\n";
    }
    // One record of 20 bytes at 0x0300 continues on a second listing line;
    // the address record before it stores nothing.
    text += ":020000040000FA\r\n:14030000" + std::string(40, '5') + ByteToHex(-(0x14 + 3 + 20 * 0x55)) +
            "\r\n:00000001FF\r\n";
    const std::string path = testing::TempDir() + "stored.hex";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    const HexLoadResult r = LoadHexFile(path, nullptr);
    ASSERT_TRUE(r.ok) << r.problem;
    std::vector<std::uint16_t> want;
    for (int a = 0; a < 300; ++a) want.push_back(static_cast<std::uint16_t>(2 * a + 1));
    for (int a = 0x300; a < 0x314; ++a) want.push_back(static_cast<std::uint16_t>(a));
    EXPECT_EQ(r.stored, want);
    EXPECT_EQ(r.dataBytes, 320);
    std::remove(path.c_str());
}

}  // namespace
