// korvatest is for the ATtiny13: its install reads the signature and
// refuses another chip by name (exit 6), nothing erased or written; on a
// chip answering as that part on the recording port, and on the virtual
// ATtiny85.
#include "testbench/cli/korvatest_cli.h"

#include "isp/isp_part.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/board_part.h"
#include "tests/support/isp_trace.h"
#include "tests/support/recording_port.h"

#include <filesystem>

namespace {

// Checks that an install meant for one chip stops on another before it changes anything. The first
// test feeds three foreign signatures through a scripted chip and searches the recorded transfers
// for write instructions; the second runs the same install on the virtual board and inspects its
// flash.
CliRun Bench(const std::vector<std::string>& args) { return RunCli(&KorvatestCli, "korvatest", args); }

const char* const kBootloader = KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex";

TEST(KorvatestParts, InstallRefusesAnotherChipByName)
{
    UseTestEnvironment();
    const TempWorkDir dir;
    FakePort port;
    const struct {
        Signature signature;
        const char* named;
    } rows[] = {
        {{0x1E, 0x93, 0x0B}, "the chip is an ATtiny85: nothing was erased or written"},
        {{0x1E, 0x92, 0x06}, "the chip is an ATtiny45: nothing was erased or written"},
        {{0xFF, 0xFF, 0xFF}, "the chip is an unknown one, signature FF FF FF: nothing was erased or written"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.named);
        EchoChip chip;
        chip.signature = row.signature;
        chip.Attach(port);
        // Empties the recording, so that the trace taken after the run holds only what the install
        // sent.
        port.Take();
        const CliRun run = Bench({"install", "--file", kBootloader});
        EXPECT_EQ(run.code, kExitNoAnswer);
        EXPECT_NE(run.err.find("korvatest is for the ATtiny13 (its bootloader and firmware are written for it); " +
                               std::string(row.named)),
                  std::string::npos)
            << run.err;
        const std::string trace = CollapseTransfers(port.Take());
        // Instruction prefixes that erase the chip, write a flash page, or write the high or low
        // fuse; signature reads may appear in the trace.
        for (const char* write : {"AC 80", "4C ", "AC A8", "AC A0"})
            EXPECT_EQ(trace.find(write), std::string::npos) << write;
    }
    IspUsePart(Attiny13());
}

class KorvatestPartsBoard : public CliBoard {};

TEST_F(KorvatestPartsBoard, InstallRefusesTheVirtualAttiny85)
{
    // Declared before the assertion, which returns from the test on failure, so its destructor
    // runs on that path too.
    const BoardPartScope restore;
    ASSERT_TRUE(BoardHoldsPart([this]() -> VirtualBoard& { NewBoard(); return *board; }, *PartByName("attiny85")))
        << "KORVANO_BOARD_CHIP=attiny85: the board did not answer with an ATtiny85's signature";
    const CliRun run = Bench({"install", "--file", kBootloader});
    EXPECT_EQ(run.code, kExitNoAnswer);
    EXPECT_NE(run.err.find("the chip is an ATtiny85: nothing was erased or written"), std::string::npos) << run.err;
    const auto& flash = board->GetChip().Memory().flash;
    // Erased flash reads 0xFF, so another value means a programmed byte; ASSERT stops at the first
    // such address instead of reporting each one.
    for (std::size_t a = 0; a < flash.size(); ++a) ASSERT_EQ(flash[a], 0xFF) << a;
}

}  // namespace
