// korvaisp's command line and the part in the socket: the signature first,
// an unknown one refused with exit 6 and nothing erased or written, the
// sizes of another part (on a chip that answers as that part on the
// recording port), and the ATtiny85 on the virtual board once it holds one.
#include "ispprog/cli/korvaisp_cli.h"

#include "isp/isp_part.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/board_part.h"
#include "tests/support/hex_fixture.h"
#include "tests/support/isp_trace.h"
#include "tests/support/recording_port.h"

#include <cstdlib>

namespace {

CliRun Isp(const std::vector<std::string>& args) { return RunCli(&KorvaispCli, "korvaisp", args); }

const std::string kEndLine = ":00000001FF\r\n";

// The command line on the recording port with a chip that echoes and
// answers the signature of the test's choosing.
class KorvaispPartsFake : public ::testing::Test {
protected:
    void SetUp() override { UseTestEnvironment(); }
    void TearDown() override { IspUsePart(Attiny13()); }
    std::string Trace() { return CollapseTransfers(port.Take()); }
    void AnswerAs(const Signature& signature)
    {
        chip = EchoChip{};
        chip.signature = signature;
        chip.Attach(port);
        port.Take();
    }
    TempWorkDir dir;
    FakePort port;
    EchoChip chip;
};

// No chip, a chip that does not answer after its echo, another AVR: every
// action that would erase, write or size its reads stops after the
// signature, with exit 6 and the three bytes named.
TEST_F(KorvaispPartsFake, AnUnknownSignatureIsRefusedWithExit6)
{
    std::ofstream("four.hex", std::ios::binary) << Record(0x10, 0, {1, 2, 3, 4}) << "\r\n" << kEndLine;
    const Signature signatures[] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x1E, 0x95, 0x0F}};
    const std::vector<std::string> actions[] = {
        {"program", "four.hex"}, {"erase"}, {"fuses", "Default"}, {"verify", "four.hex"}, {"read", "out.hex"},
        {"fuses", "--read"}};
    for (const Signature& sig : signatures) {
        for (const auto& args : actions) {
            SCOPED_TRACE(SignatureText(sig) + " " + args[0] + " " + args[1 % args.size()]);
            AnswerAs(sig);
            const CliRun run = Isp(args);
            EXPECT_EQ(run.code, kExitNoAnswer);
            EXPECT_NE(run.err.find("the chip's signature " + SignatureText(sig) + " is no known chip (" +
                                   KnownPartNames() + "): nothing was erased or written"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(run.out, "");
            const std::string trace = Trace();
            EXPECT_NE(trace.find("30 00 02 00"), std::string::npos);
            for (const char* write : {"AC 80", "4C ", "AC A8", "AC A0", "AC A4", " 20 00 "})
                EXPECT_EQ(trace.find(write), std::string::npos) << write;
            EXPECT_FALSE(std::filesystem::exists("out.hex"));
        }
    }
}

// On an ATtiny85 the pages are 64 bytes; on an ATtiny25 (2 KB) the same
// program is refused before the erase, naming the part and its size.
TEST_F(KorvaispPartsFake, ThePartsSizesDecide)
{
    AnswerAs({0x1E, 0x93, 0x0B});
    const CliRun t85 = Isp({"program", Blink85Hex(), "--no-verify"});
    EXPECT_EQ(t85.code, kExitOk) << t85.err;
    EXPECT_NE(t85.out.find(": 96 pages (0x0000 to 0x17FF)"), std::string::npos) << t85.out;
    const std::string trace = Trace();
    EXPECT_NE(trace.find("AC 80 00 00"), std::string::npos);
    EXPECT_NE(trace.find("40 00 1F "), std::string::npos);       // word 31 of a page
    EXPECT_NE(trace.find("4C 0B E0 00"), std::string::npos);     // page 95, the last
    EXPECT_EQ(trace.find("4C 0C 00 00"), std::string::npos);

    AnswerAs({0x1E, 0x91, 0x08});
    const CliRun t25 = Isp({"program", Blink85Hex(), "--no-verify"});
    EXPECT_EQ(t25.code, kExitFile);
    EXPECT_NE(t25.err.find("sets data at 0x0800, above the chip's flash (ATtiny25: 2 KB, 0x0000 to 0x07FF; up "
                           "to 0x17C9): refused, nothing was programmed"),
              std::string::npos)
        << t25.err;
    const std::string refused = Trace();
    EXPECT_EQ(refused.find("AC 80"), std::string::npos);
    EXPECT_EQ(refused.find("4C "), std::string::npos);
}

// The ATtiny13's presets on an ATtiny85: the same clock with the extended
// byte, or refused by name when its fuses have no such clock.
TEST_F(KorvaispPartsFake, FusePresetsOnAnAttiny85)
{
    AnswerAs({0x1E, 0x93, 0x0B});
    const CliRun none = Isp({"fuses", "9,6 MHz"});
    EXPECT_EQ(none.code, kExitUsage);
    EXPECT_NE(none.err.find("the chip is an ATtiny85: its fuses have no clock for \"9,6 MHz\""), std::string::npos)
        << none.err;
    EXPECT_NE(none.err.find("use one of: \"Default\" \"128 kHz\" \"128 kHz / 8\""), std::string::npos) << none.err;
    EXPECT_EQ(Trace().find("AC A"), std::string::npos);

    AnswerAs({0x1E, 0x93, 0x0B});
    Isp({"fuses", "128 kHz / 8"});  // the echoing chip holds no fuses to read back
    EXPECT_NE(Trace().find("AC A8 DF DF +10 AC A0 64 64 +10 AC A4 00 FF +20"), std::string::npos);
}

class KorvaispPartsBoard : public CliBoard {};

// read never writes its read-out over the shared chip's file either (the
// board's state when KORVANO_BOARD_STATE is not set).
TEST_F(KorvaispPartsBoard, ReadNeverReplacesTheSharedChipFile)
{
    std::string error;
    const std::string shared = SharedChipFile(error);
    ASSERT_FALSE(shared.empty()) << error;
    ASSERT_TRUE(board->UseStateFile(shared, error)) << error;
    ASSERT_EQ(Isp({"erase", "--no-verify"}).code, kExitOk);  // the state is saved
    const std::string saved = Read(shared);
    ASSERT_NE(saved, "");
    unsetenv("KORVANO_BOARD_STATE");
    const CliRun run = Isp({"read", shared, "--force"});
    setenv("KORVANO_BOARD_STATE", "", 1);
    EXPECT_EQ(run.code, kExitFile);
    EXPECT_NE(run.err.find("is the virtual board's shared chip file"), std::string::npos) << run.err;
    EXPECT_EQ(Read(shared), saved);
}

// A program built for the ATtiny85, programmed and verified on the virtual
// ATtiny85; its fuses, its signature and a whole read-out.
TEST_F(KorvaispPartsBoard, ProgramsAndVerifiesOnTheVirtualAttiny85)
{
    const BoardPartScope restore;
    ASSERT_TRUE(BoardHoldsPart([this]() -> VirtualBoard& { NewBoard(); return *board; }, *PartByName("attiny85")))
        << "KORVANO_BOARD_CHIP=attiny85: the board did not answer with an ATtiny85's signature";
    const CliRun program = Isp({"program", Blink85Hex()});
    ASSERT_EQ(program.code, kExitOk) << program.err;
    EXPECT_NE(program.out.find(": 96 pages (0x0000 to 0x17FF)\nverified 6090 bytes of "), std::string::npos)
        << program.out;
    EXPECT_EQ(Isp({"verify", Blink85Hex()}).code, kExitOk);
    EXPECT_EQ(Isp({"signature"}).out, "signature: 1E 93 0B ATtiny85\n");
    const CliRun fuses = Isp({"fuses", "128 kHz"});
    EXPECT_EQ(fuses.code, kExitOk) << fuses.err;
    EXPECT_EQ(fuses.out, "fuses written for \"128 kHz\": high 0xDF, low 0xE4, extended 0xFF (ATtiny85)\n");
    const CliRun read = Isp({"read", "all.hex"});
    EXPECT_EQ(read.code, kExitOk) << read.err;
    EXPECT_EQ(read.out, "read 8192 bytes of flash into all.hex\n");
    const HexLoadResult back = LoadHexFile("all.hex", nullptr, true, 8191);
    EXPECT_TRUE(back.ok);
    EXPECT_EQ(HighestAddress, 8191);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

}  // namespace
