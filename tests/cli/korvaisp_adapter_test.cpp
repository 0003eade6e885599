// korvaisp through each USB serial adapter of the virtual board's model
// (board/usb_adapter.h): program with verify, the fuses and erase work on every
// kind at the first pace where the tools know the kind, also where CTS is
// answered from the adapter's last report (ch340, pl2303); where they do
// not know it (as on Windows) too, and the pace search still finds the
// pace for a slow chip.
#include "ispprog/cli/korvaisp_cli.h"

#include "isp/isp_read.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/adapter_kinds.h"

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
    for (const std::string& adapter : EveryModelledAdapter({"ch340:0.5", "pl2303:0.5", "ftdi:2"})) {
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
        const CliRun erase = Isp({"erase"});
        ASSERT_EQ(erase.code, kExitOk) << erase.err;
        EXPECT_EQ(erase.out, "erase sequence sent\nverified: all 1024 bytes read 0xFF\n");
        EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
        if (adapter != "native") {
            const std::string kind = AdapterKindName(adapter);
            EXPECT_NE(board->GetTrace().Text(TraceKind::Note).find("port opened via " + kind + " adapter"),
                      std::string::npos);
        }
    }
}

// Where the tools are not told the kind (as on Windows) every adapter must
// still give the right bytes: the link then assumes CTS can be as old as the
// last interrupt report. A CH340 at the normal pace reads CTS fresh almost
// always (its break change takes two round trips), so an echo that came
// right proves nothing: the whole flash is written, read back, verified and
// saved, and the fuses written and read.
TEST_F(KorvaispAdapterTest, EveryKindWorksWhereTheToolsDoNotKnowIt)
{
    // On the virtual clock a run's phase against the adapter's reports is
    // fixed; other round trips stand for the phases a real clock gives
    // (each of these read a stale CTS before: a wrong signature or flash).
    std::vector<std::string> adapters = EveryUnnamedAdapter();
    adapters.insert(adapters.end(), {"ch340:0.3,unnamed", "ch340:0.9,unnamed", "ch340:0.99,unnamed",
                                     "pl2303:0.5,unnamed", "pl2303:0.7,unnamed", "ftdi:0.05,unnamed"});
    for (const std::string& adapter : adapters) {
        SCOPED_TRACE(adapter);
        const RowScope<KorvaispAdapterTest> row(*this);
        Use(adapter);
        const std::vector<std::uint8_t> data = Pattern(1024);
        Write("image.hex", IntelHexText(data));
        const CliRun program = Isp({"program", "image.hex"});
        ASSERT_EQ(program.code, kExitOk) << program.err;
        EXPECT_EQ(program.out, "programmed image.hex: 32 pages (0x0000 to 0x03FF)\n"
                               "verified 1024 bytes of image.hex: the flash matches\n");
        EXPECT_TRUE(std::equal(data.begin(), data.end(), Flash().begin()));
        const CliRun verify = Isp({"verify", "image.hex"});
        EXPECT_EQ(verify.code, kExitOk) << verify.err;
        const CliRun read = Isp({"read", "back.hex"});
        ASSERT_EQ(read.code, kExitOk) << read.err;
        EXPECT_EQ(Read("back.hex"), IntelHexText(data));

        const CliRun fuses = Isp({"fuses", "4,8 MHz"});
        ASSERT_EQ(fuses.code, kExitOk) << fuses.err;
        EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x79);
        EXPECT_EQ(board->GetChip().Memory().fuseHigh, 0xEB);
        const CliRun fuseRead = Isp({"fuses", "--read"});
        ASSERT_EQ(fuseRead.code, kExitOk) << fuseRead.err;
        EXPECT_EQ(fuseRead.out, "fuse low:  0x79\nfuse high: 0xEB\npreset: \"4,8 MHz\"\n");
        EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
    }
}

TEST_F(KorvaispAdapterTest, AnUnknownKindStillSearchesThePaceForASlowChip)
{
    // A fast adapter the tools do not know and a chip on "128 kHz / 8"
    // (16 kHz): levels of 0.11 ms are too short for it, so the search's
    // second pace answers, and the tools say which.
    Use("ftdi:0.05,unnamed");
    ASSERT_EQ(Isp({"fuses", "128 kHz / 8"}).code, kExitOk);
    board->GetTrace().Clear();
    const std::vector<std::uint8_t> data = Pattern(100);
    Write("prog.hex", IntelHexText(data));
    const CliRun program = Isp({"program", "prog.hex"});
    ASSERT_EQ(program.code, kExitOk) << program.err;
    EXPECT_TRUE(std::equal(data.begin(), data.end(), Flash().begin()));
    EXPECT_EQ(IspPace(), kIspSlowStepMs);
    EXPECT_EQ(program.err.find("Versuch"), std::string::npos) << program.err;   // English only
    EXPECT_NE(program.err.find("slow ISP clock, 0.3 ms a step"), std::string::npos) << program.err;
    // The first pace's missed edges, then none.
    EXPECT_NE(board->GetTrace().Text(TraceKind::Fault).find("16 kHz"), std::string::npos);
}

}  // namespace

namespace {

// The adapter pulled during the page writes through a CH340: the run ends
// at the next page with the port's failure (exit 8), not after the pages
// still to come, and says that the chip was erased and which pages it took.
TEST_F(KorvaispAdapterTest, AnAdapterPulledDuringThePagesEndsTheRunThere)
{
    Use("ch340");
    Write("full.hex", IntelHexText(Pattern(1024)));
    board->UnplugAfterOpen(MsToNs(20000));
    const double start = clock.NowMs();
    const CliRun run = Isp({"program", "full.hex"});
    EXPECT_EQ(run.code, kExitPortFailed) << run.err;
    EXPECT_NE(run.err.find("virtual board: unplugged"), std::string::npos) << run.err;
    // A page through a CH340 takes about 9 s: the run stops within one.
    EXPECT_LT(clock.NowMs() - start, 20000 + 10000);
    EXPECT_NE(run.err.find("korvaisp: The chip had been erased before the port failed, so the old program is gone; "
                           "pages 0 to "),
              std::string::npos)
        << run.err;
}

}  // namespace
