// korvaisp program with a C file: built with avr-gcc for the chip found and
// the clock its fuses select, so blink's _delay_ms(500) is half a second at
// any preset; a compiler error or a missing compiler sends nothing.
#include "ispprog/cli/korvaisp_cli.h"

#include "isp/c_program.h"
#include "tests/cli/cli_fixture.h"

#include <cstdlib>

namespace {

CliRun Isp(const std::vector<std::string>& args)
{
    return RunCli(&KorvaispCli, "korvaisp", args);
}

using KorvaispCProgram = CliBoard;

std::string Blink()
{
    return CliBoard::Read(KORVANO_SOURCE_DIR "/examples/blink/blink.c");
}

// The times (ms) PB0 changed from `after` on.
std::vector<double> Pb0ChangesAfter(const Trace& trace, double after)
{
    std::vector<double> at;
    int last = -1;
    for (const TraceEvent& e : trace.Events()) {
        if (e.kind != TraceKind::Portb || e.Ms() < after) continue;
        const int pb0 = std::strtol(e.text.c_str(), nullptr, 16) & 1;
        if (last >= 0 && pb0 != last) at.push_back(e.Ms());
        last = pb0;
    }
    return at;
}

// When the trace last saw RES opened: the run after programming.
double PoweredAt(const Trace& trace)
{
    double at = 0;
    for (const TraceEvent& e : trace.Events())
        if (e.kind == TraceKind::Note && e.text == "RES open") at = e.Ms();
    return at;
}

TEST_F(KorvaispCProgram, BlinkKeepsItsPeriodAtTheFusesClock)
{
    struct Case {
        const char* preset;
        const char* hz;   // the F_CPU it must be built with
    };
    const Case cases[] = {{"9,6 MHz", "9600000"}, {"Default", "1200000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const RowScope<CliBoard> row(*this);
        ASSERT_EQ(Isp({"fuses", c.preset}).code, kExitOk);
        const std::string source = Write("blink.c", Blink());
        const CliRun run = Isp({"program", source});
        ASSERT_EQ(run.code, kExitOk) << run.err;
        EXPECT_NE(run.err.find(std::string("built blink.c for the ATtiny13 at ") + c.hz + " Hz (F_CPU): blink.hex"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("programmed blink.hex: "), 0u) << run.out;

        // Run it: RES open, supply on.
        ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1);
        board->SetResetJumper(ResetJumper::Open);
        SetRts(1);
        SetDtr(1);
        Delay(2700);
        board->CatchUp();
        CloseCom();
        const std::vector<double> at = Pb0ChangesAfter(board->GetTrace(), PoweredAt(board->GetTrace()) + 100);
        ASSERT_GE(at.size(), 4u) << board->GetTrace().Text(TraceKind::Portb);
        // At 9,6 MHz and at 1,2 MHz reset loads the calibration byte made
        // for that clock: the delay is exact to the board's resolution.
        for (std::size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], 500.0, 5.0) << i;
    }
}

TEST_F(KorvaispCProgram, ACompilerErrorSendsNothing)
{
    ASSERT_EQ(Isp({"program", Write("old.hex", ":020000000CC032\n:00000001FF\n")}).code, kExitOk);
    const auto flash = board->GetChip().Memory().flash;
    Write("broken.c", "int main(void) { return undeclared_name; }\n");
    const CliRun run = Isp({"program", "broken.c"});
    EXPECT_EQ(run.code, kExitFile);
    EXPECT_NE(run.err.find("korvaisp: the compiler stopped with errors; nothing was written to the chip:\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("broken.c:1:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("undeclared_name"), std::string::npos) << run.err;
    EXPECT_EQ(board->GetChip().Memory().flash, flash);
    EXPECT_FALSE(std::filesystem::exists("broken.hex"));
}

// Blanks, umlauts and a leading dash in the path; the HEX file lands beside
// the source and a planted link there is replaced, never followed.
TEST_F(KorvaispCProgram, AnyNameBuildsBesideItsSource)
{
    std::filesystem::create_directory("J\u00fcrgen \u00dcbungen");
    const std::string source = "J\u00fcrgen \u00dcbungen/-\u00dcbung 1.c";
    Write(source, Blink());
    Write("target.txt", "kept");
    std::filesystem::create_symlink("../target.txt", "J\u00fcrgen \u00dcbungen/-\u00dcbung 1.hex");
    const CliRun run = Isp({"program", source});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(Read("target.txt"), "kept");
    EXPECT_FALSE(std::filesystem::is_symlink("J\u00fcrgen \u00dcbungen/-\u00dcbung 1.hex"));
    EXPECT_EQ(Read("J\u00fcrgen \u00dcbungen/-\u00dcbung 1.hex").rfind(":", 0), 0u);
}

TEST_F(KorvaispCProgram, WithoutTheCompilerOneSentenceAndNothingSent)
{
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", "", 1);
    Write("blink.c", Blink());
    const CliRun run = Isp({"program", "blink.c"});
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(run.code, kExitFile);
    EXPECT_EQ(run.err, std::string("korvaisp: ") + NoToolchainMessage() + "\n");
    EXPECT_EQ(Notes().find("port opened"), std::string::npos) << Notes();
}

}  // namespace
