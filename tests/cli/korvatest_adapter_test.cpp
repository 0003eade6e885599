// korvatest through each USB serial adapter of the virtual board's model
// (board/usb_adapter.h), with the kit's own bootloader executed by the
// chip: the installation by ISP, the calibration and the upload of blink
// through the bootloader work on every kind, named or not. An FTDI adapter whose latency timer may
// not be lowered delivers the bootloader's answers late; the upload still
// works, and the tool says once why it is slower.
#include "testbench/cli/korvatest_cli.h"

#include "isp/flash_image.h"
#include "isp/isp_read.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/adapter_kinds.h"

#include <algorithm>

namespace {

CliRun Bench(const std::vector<std::string>& args) { return RunCli(&KorvatestCli, "korvatest", args); }

class KorvatestAdapterTest : public CliBoard {
protected:
    void Use(const std::string& adapter)
    {
        AdapterModel model;
        std::string error;
        ASSERT_TRUE(ParseAdapter(adapter, model, error)) << error;
        board->SetAdapter(model);
    }
    ChipMemory& Memory() { return board->GetChip().Memory(); }
};

TEST_F(KorvatestAdapterTest, InstallAndUploadOnEveryKind)
{
    std::vector<std::string> adapters = EveryModelledAdapter({"ch340:0.5", "pl2303:0.5", "ftdi,locked"});
    // Where the tools are not told the kind (as on Windows) too; other round
    // trips stand for other phases against the reports.
    const std::vector<std::string> unnamed = EveryUnnamedAdapter();
    adapters.insert(adapters.end(), unnamed.begin(), unnamed.end());
    adapters.insert(adapters.end(), {"ch340:0.9,unnamed", "pl2303:0.5,unnamed"});
    for (const std::string& adapter : adapters) {
        SCOPED_TRACE(adapter);
        const RowScope<KorvatestAdapterTest> row(*this);
        Use(adapter);
        std::filesystem::copy_file(KORVA_EXAMPLES_DIR "/bootloader/VTQT417.hex", "VTQT417.hex");
        std::filesystem::copy_file(KORVA_EXAMPLES_DIR "/blink/blink.hex", "blink.hex");

        const CliRun install = Bench({"install"});
        ASSERT_EQ(install.code, kExitOk) << install.err;
        EXPECT_EQ(Memory().fuseLow, 0x79);
        EXPECT_EQ(Memory().fuseHigh, 0xEB);
        ASSERT_TRUE(LoadHexFile("VTQT417.hex", nullptr).ok);
        EXPECT_TRUE(std::equal(FlashImage + 0x300, FlashImage + 0x400, Memory().flash.begin() + 0x300));
        EXPECT_EQ(install.err.find("langsam"), std::string::npos) << install.err;

        board->SetResetJumper(ResetJumper::Open);
        const CliRun calibrate = Bench({"calibrate"});
        ASSERT_EQ(calibrate.code, kExitOk) << calibrate.err;
        board->CatchUp();
        EXPECT_EQ(Memory().eeprom[63], 0x4A);   // the bootloader took the stream

        const CliRun upload = Bench({"upload", "blink.hex"});
        ASSERT_EQ(upload.code, kExitOk) << upload.err;
        // The relocated program as the upload sent it, pages 0 to 23.
        EXPECT_TRUE(std::equal(FlashImage, FlashImage + 0x300, Memory().flash.begin()));
        EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
        const bool locked = adapter == "ftdi,locked";
        // Said once in the process, at the first opening of such a port.
        EXPECT_EQ(install.err.find("latency_timer") != std::string::npos, locked) << install.err;
        EXPECT_EQ(upload.err.find("latency_timer"), std::string::npos) << upload.err;
    }
}

}  // namespace
