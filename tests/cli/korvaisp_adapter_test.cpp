// korvaisp through each USB serial adapter of the virtual board's model
// (board/usb_adapter.h): program with verify and the fuses work on every
// kind at the first pace where the tools know the kind, also where CTS is
// answered from the adapter's last report (ch340, pl2303); where they do
// not know it (as on Windows), the pace search finds one that works.
#include "ispprog/cli/korvaisp_cli.h"

#include "isp/isp_read.h"
#include "tests/cli/cli_fixture.h"

namespace {

CliRun Isp(const std::vector<std::string>& args) { return RunCli(&KorvaispCli, "korvaisp", args); }

class KorvaispAdapterTest : public CliBoard {
protected:
    void Use(const std::string& adapter)
    {
        AdapterModel model;
        std::string error;
        ASSERT_TRUE(ParseAdapter(adapter, model, error)) << error;
        board->SetAdapter(model);
    }
    MemoryBytes& Flash() { return board->GetChip().Memory().flash; }
};

std::vector<std::uint8_t> Pattern(int n)
{
    std::vector<std::uint8_t> data(n);
    for (int i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return data;
}

TEST_F(KorvaispAdapterTest, ProgramVerifyAndFusesOnEveryKind)
{
    // 0.5 ms round trips: a line change alone no longer outlasts the
    // report interval, so reading a stale CTS would show.
    for (const char* adapter : {"native", "ftdi", "cp210x", "ch340", "pl2303", "ch340:0.5", "pl2303:0.5", "ftdi:2"}) {
        SCOPED_TRACE(adapter);
        const RowScope<KorvaispAdapterTest> row(*this);
        Use(adapter);
        const std::vector<std::uint8_t> data = Pattern(200);
        Write("prog.hex", IntelHexText(data));
        const CliRun program = Isp({"program", "prog.hex"});
        ASSERT_EQ(program.code, kExitOk) << program.err;
        EXPECT_EQ(program.out, "programmed prog.hex: 7 pages (0x0000 to 0x00DF)\n"
                               "verified 200 bytes of prog.hex: the flash matches\n");
        EXPECT_TRUE(std::equal(data.begin(), data.end(), Flash().begin()));
        // The kind is known: the first pace answered.
        EXPECT_EQ(program.err.find("slow"), std::string::npos) << program.err;
        EXPECT_EQ(IspPace(), kIspStepMs);

        const CliRun fuses = Isp({"fuses", "4,8 MHz"});
        ASSERT_EQ(fuses.code, kExitOk) << fuses.err;
        EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x79);
        const CliRun read = Isp({"fuses", "--read"});
        ASSERT_EQ(read.code, kExitOk) << read.err;
        EXPECT_NE(read.out.find("79"), std::string::npos) << read.out;
        EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
        if (std::string(adapter) != "native") {
            const std::string kind = std::string(adapter).substr(0, std::string(adapter).find_first_of(":,"));
            EXPECT_NE(board->GetTrace().Text(TraceKind::Note).find("port opened via " + kind + " adapter"),
                      std::string::npos);
        }
    }
}

TEST_F(KorvaispAdapterTest, AnUnknownKindIsFoundByThePaceSearch)
{
    // A pl2303 whose driver the tools do not know: its CTS is one to two
    // report intervals old, so paces up to 1 ms read it before the chip's
    // answer is in; 3 ms works.
    Use("pl2303,unnamed");
    const std::vector<std::uint8_t> data = Pattern(100);
    Write("prog.hex", IntelHexText(data));
    const CliRun program = Isp({"program", "prog.hex"});
    ASSERT_EQ(program.code, kExitOk) << program.err;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), Flash().begin()));
    EXPECT_EQ(IspPace(), 3.0);
    EXPECT_EQ(program.err.find("Versuch"), std::string::npos) << program.err;   // English only
    EXPECT_NE(program.err.find("slow ISP clock, 3 ms a step"), std::string::npos) << program.err;
    // Each failed pace cycled the supply before the next.
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

}  // namespace
