// korvatest upload with a C file: built for the ATtiny13 at the 4,8 MHz its
// installation sets, then uploaded through the bootloader like its HEX file.
#include "testbench/cli/korvatest_cli.h"

#include "isp/flash_image.h"
#include "tests/cli/cli_fixture.h"

#include <algorithm>

namespace {

using KorvatestCProgram = CliBoard;

TEST_F(KorvatestCProgram, UploadBuildsForTheInstalledClock)
{
    ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/bootloader/VTQT417.hex", nullptr).ok);
    ChipMemory& m = board->GetChip().Memory();
    std::copy(FlashImage, FlashImage + 1024, m.flash.begin());
    m.fuseLow = 0x79;
    m.fuseHigh = 0xEB;
    board->SetResetJumper(ResetJumper::Open);
    Write("blink.c", Read(KORVA_EXAMPLES_DIR "/blink/blink.c"));

    const CliRun run = RunCli(&KorvatestCli, "korvatest", {"upload", "blink.c"});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_NE(run.err.find("korvatest: built blink.c for the ATtiny13 at 4800000 Hz (F_CPU): blink.hex\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.rfind("uploaded blink.hex: pages 0 to ", 0), 0u) << run.out;
    // The same program as the example's own build for 4,8 MHz.
    ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/blink/blink.hex", nullptr).ok);
    const std::vector<std::uint8_t> example(FlashImage + 2, FlashImage + 0x60);
    EXPECT_TRUE(std::equal(example.begin(), example.end(), m.flash.begin() + 2));
}

}  // namespace
