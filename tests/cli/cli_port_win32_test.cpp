// Windows only: --port takes a device by its Windows name, as a path is
// taken on Linux. \\.\COM1 to \\.\COM9 are COM1 to COM9 (the virtual board
// too); \\.\COM12 and COM12 are the COM number whose device that is (a
// KORVANO_COMn naming it), and refused when none is.
#include "ispprog/cli/korvaisp_cli.h"
#include "testbench/cli/korvatest_cli.h"

#include "files/win32_text.h"
#include "tests/cli/cli_fixture.h"

#include <windows.h>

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

// A port error is told by the system's own code, never read as an errno
// number: refused access is another program holding the port, a name with
// nothing behind it or a device that stopped is an adapter pulled out; the
// Linux dialout advice never comes.
TEST_F(WindowsPortNames, TheAdviceFollowsTheSystemsCode)
{
    const struct {
        DWORD code;
        int exit;
        const char* told;  // in the first line
        const char* hint;  // the second line, "" for none
    } rows[] = {
        {ERROR_ACCESS_DENIED, kExitNoPort, ": in use by another program: ", "hint: close the program that holds the port"},
        {ERROR_SHARING_VIOLATION, kExitNoPort, ": in use by another program: ", "hint: close the program"},
        {ERROR_FILE_NOT_FOUND, kExitNoPort, "no such port: COM3", ""},
        {ERROR_DEVICE_NOT_CONNECTED, kExitNoPort, "no such port: COM3", ""},
        {ERROR_GEN_FAILURE, kExitNoPort, "no such port: COM3", ""},
        {ERROR_BAD_COMMAND, kExitNoPort, "no such port: COM3", ""},
        // The numbers of EACCES, EPERM and ENODEV mean other things here.
        {ERROR_INVALID_DATA, kExitNoPort, " cannot be opened: ", ""},
        {ERROR_INVALID_FUNCTION, kExitNoPort, " cannot be opened: ", ""},
        {ERROR_WRITE_PROTECT, kExitNoPort, " cannot be opened: ", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        UseOpener([&](const std::string& device, OpenError& error) {
            error = {device + ": words (" + std::to_string(r.code) + ")", static_cast<int>(r.code)};
            return std::unique_ptr<PortBackend>();
        });
        setenv("KORVANO_COM3", "\\\\.\\COM3", 1);
        const CliRun run = Isp({"signature", "--port", "COM3"});
        EXPECT_EQ(run.code, r.exit);
        const std::string first = run.err.substr(0, run.err.find('\n') + 1);
        EXPECT_NE(first.find(r.told), std::string::npos) << run.err;
        EXPECT_NE(first.find("words (" + std::to_string(r.code) + ")"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.size() > first.size(), *r.hint != '\0') << run.err;
        EXPECT_NE(run.err.find(r.hint), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("dialout"), std::string::npos) << run.err;
    }
    UseTestEnvironment();
}

// The system's own words for the code reach the user (FormatMessageW, in
// the user's language on a real Windows): a COM name wine's registry sends
// to no device.
TEST_F(WindowsPortNames, ThePortErrorCarriesTheSystemsWords)
{
    setenv("KORVANO_COM5", "\\\\.\\COM12", 1);
    const CliRun run = Isp({"signature", "--port", "COM5"});
    EXPECT_EQ(run.code, kExitNoPort) << run.err;
    EXPECT_NE(run.err.find("no such port: COM5 (\\\\.\\COM12, chosen by --port): \\\\.\\COM12: "),
              std::string::npos)
        << run.err;
    bool worded = false;
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}) {
        wchar_t text[512] = {};
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                       text, 511, nullptr);
        ASSERT_GT(n, 3u);
        std::wstring words(text, n);
        while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'))
            words.pop_back();
        const std::string expected = Utf8FromWide(words) + " (" + std::to_string(code) + ")";
        worded = worded || run.err.find(expected) != std::string::npos;
    }
    EXPECT_TRUE(worded) << run.err;
    UseTestEnvironment();
}

}  // namespace
