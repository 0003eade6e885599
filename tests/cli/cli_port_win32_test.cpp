// Windows only: --port takes a device by its Windows name, as a path is
// taken on Linux. \\.\COM1 to \\.\COM9 are COM1 to COM9 (the virtual board
// too); \\.\COM12 and COM12 are the COM number whose device that is (a
// KORVANO_COMn naming it), and refused when none is.
#include "ispprog/cli/korvaisp_cli.h"
#include "testbench/cli/korvatest_cli.h"

#include "tests/cli/cli_fixture.h"

namespace {

CliRun Isp(const std::vector<std::string>& args)
{
    return RunCli(&KorvaispCli, "korvaisp", args);
}

class WindowsPortNames : public CliBoard {};

TEST_F(WindowsPortNames, DeviceNamesOfCom1ToCom9AreThoseNumbers)
{
    // KORVANO_COM3=virtual: the test environment.
    for (const char* name : {"\\\\.\\COM3", "\\\\.\\com3", "COM3"}) {
        SCOPED_TRACE(name);
        const CliRun run = Isp({"signature", "--port", name});
        EXPECT_EQ(run.code, kExitOk) << run.err;
        EXPECT_EQ(run.out, "signature: 1E 90 07 ATtiny13\n");
    }
}

TEST_F(WindowsPortNames, AHigherComIsTheNumberWhoseDeviceItIs)
{
    std::string opened;
    UseOpener([&](const std::string& device, OpenError& error) {
        opened += device + ";";
        return BoardOpener(*board)("virtual", error);
    });
    setenv("KORVANO_COM5", "\\\\.\\COM12", 1);
    for (const char* name : {"COM12", "\\\\.\\COM12", "\\\\.\\com12"}) {
        SCOPED_TRACE(name);
        opened.clear();
        const CliRun run = Isp({"signature", "--port", name});
        EXPECT_EQ(run.code, kExitOk) << run.err;
        EXPECT_EQ(opened, "\\\\.\\COM12;");
    }
    UseTestEnvironment();
}

TEST_F(WindowsPortNames, AComWithNoDeviceIsRefusedInTheUsersLanguage)
{
    const struct {
        const char* language;
        const char* name;
        const char* err;
    } rows[] = {
        {"en", "COM12",
         "korvaisp: --port COM12: no serial port of this machine is there (korvaisp ports lists them; "
         "KORVANO_COMn names any other device)\n"},
        {"de", "\\\\.\\COM12",
         "korvaisp: --port \\\\.\\COM12: an diesem Rechner ist dort keine serielle Schnittstelle (korvaisp "
         "ports zeigt sie; KORVANO_COMn benennt jedes andere Ger\u00e4t)\n"},
        {"de", "COM0", "korvaisp: --port COM0: w\u00e4hlen Sie COM1 bis COM9 oder einen Ger\u00e4tepfad\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        setenv("LANGUAGE", r.language, 1);
        const CliRun run = Isp({"signature", "--port", r.name});
        EXPECT_EQ(run.code, std::string(r.name) == "COM0" ? kExitUsage : kExitNoPort);
        EXPECT_EQ(run.err, r.err);
    }
    UseTestEnvironment();

    // korvatest takes the port the same way.
    const CliRun test = RunCli(&KorvatestCli, "korvatest", {"calibrate", "--port", "COM12"});
    EXPECT_EQ(test.code, kExitNoPort);
    EXPECT_NE(test.err.find("--port COM12: no serial port of this machine is there"), std::string::npos) << test.err;
}

TEST_F(WindowsPortNames, ADeviceNumberWithNothingBehindItIsNoSuchPort)
{
    unsetenv("KORVANO_COM4");  // wine's prefix here lists no serial port
    const CliRun run = Isp({"signature", "--port", "\\\\.\\COM4"});
    EXPECT_EQ(run.code, kExitNoPort);
    EXPECT_NE(run.err.find("no such port: COM4: no serial device has this number (chosen by --port \\\\.\\COM4)"),
              std::string::npos)
        << run.err;
    UseTestEnvironment();
}

}  // namespace
