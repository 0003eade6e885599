// korvaisp's command line against the virtual board on the virtual clock.
#include "ispprog/cli/korvaisp_cli.h"

#include "isp/isp_read.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/fake_sysfs.h"

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

CliRun Isp(const std::vector<std::string>& args, bool terminal = false)
{
    return RunCli(&KorvaispCli, "korvaisp", args, terminal);
}

std::vector<std::uint8_t> Pattern(int n)
{
    std::vector<std::uint8_t> data(n);
    for (int i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return data;
}

class KorvaispCliTest : public CliBoard {
protected:
    std::array<std::uint8_t, 1024>& Flash() { return board->GetChip().Memory().flash; }
};

TEST_F(KorvaispCliTest, ProgramThenReadBackGivesTheFilesBytes)
{
    const std::vector<std::uint8_t> data = Pattern(1024);
    Write("image.hex", IntelHexText(data));

    const CliRun program = Isp({"program", "image.hex", "--port", "COM1"});
    ASSERT_EQ(program.code, kExitOk) << program.err;
    EXPECT_EQ(program.out, "programmed image.hex: 32 pages (0x0000 to 0x03FF)\n"
                           "verified 1024 bytes of image.hex: the flash matches\n");
    EXPECT_EQ(std::vector<std::uint8_t>(Flash().begin(), Flash().end()), data);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");

    const CliRun read = Isp({"read", "back.hex"});
    ASSERT_EQ(read.code, kExitOk) << read.err;
    EXPECT_EQ(Read("back.hex"), IntelHexText(data));
    const HexLoadResult back = LoadHexFile("back.hex", nullptr);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(std::vector<std::uint8_t>(FlashImage, FlashImage + 1024), data);
    EXPECT_FALSE(std::filesystem::exists("Korvano.ini"));  // never written
}

TEST_F(KorvaispCliTest, VerifyReportsTheFirstByteChangedBehindOurBack)
{
    Write("prog.hex", IntelHexText(Pattern(80)));
    ASSERT_EQ(Isp({"program", "prog.hex", "--no-verify"}).code, kExitOk);
    ASSERT_EQ(Isp({"verify", "prog.hex"}).code, kExitOk);

    Flash()[0x25] ^= 0xFF;  // 0x06 -> 0xF9
    Flash()[0x40] = 0x00;
    const CliRun verify = Isp({"verify", "prog.hex"});
    EXPECT_EQ(verify.code, kExitVerify);
    EXPECT_EQ(verify.err, "Verify 1/3\nVerify 2/3\nVerify 3/3\n"
                          "korvaisp: verify mismatch at 0x0025: file 0x06, chip 0xF9 (2 of 80 bytes differ)\n");
}

TEST_F(KorvaispCliTest, ActionsOnTheChip)
{
    Write("prog.hex", IntelHexText(Pattern(40)));
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::function<void(VirtualBoard&)> check;
    };
    const Row rows[] = {
        {"signature", {"signature"}, "signature: 1E 90 07 ATtiny13\n", nullptr},
        {"fuses", {"fuses", "4,8 MHz"}, "fuses written for \"4,8 MHz\": high 0xEB, low 0x79\n",
         [](VirtualBoard& b) {
             EXPECT_EQ(b.GetChip().Memory().fuseHigh, 0xEB);
             EXPECT_EQ(b.GetChip().Memory().fuseLow, 0x79);
         }},
        {"fuses --read", {"fuses", "--read"}, "fuse low:  0x79\nfuse high: 0xEB\npreset: \"4,8 MHz\"\n",
         nullptr},
        {"program", {"program", "prog.hex"},
         "programmed prog.hex: 2 pages (0x0000 to 0x003F)\nverified 40 bytes of prog.hex: the flash matches\n",
         [](VirtualBoard& b) { EXPECT_EQ(b.GetChip().Memory().flash[39], Pattern(40)[39]); }},
        {"erase", {"erase"}, "erase sequence sent\nverified: all 1024 bytes read 0xFF\n",
         [](VirtualBoard& b) { EXPECT_EQ(b.GetChip().Memory().flash[0], 0xFF); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun run = Isp(row.args);
        EXPECT_EQ(run.code, kExitOk) << run.err;
        EXPECT_EQ(run.out, row.out);
        if (row.check) row.check(*board);
    }
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

TEST_F(KorvaispCliTest, ListPrintsTheMemoLinesAndTouchesNoPort)
{
    std::vector<std::uint8_t> data(20);
    for (int i = 0; i < 20; ++i) data[i] = static_cast<std::uint8_t>(i);
    Write("twenty.hex", IntelHexText(data, 20));
    const CliRun run = Isp({"list", "twenty.hex"});
    EXPECT_EQ(run.code, kExitOk);
    EXPECT_EQ(run.out,
              "\n"
              "0000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
              "      10 11 12 13\n"
              "0000 \n");
    EXPECT_EQ(Notes(), "");  // no port was opened
}

TEST_F(KorvaispCliTest, ReadKeepsAnExistingFileUnlessForced)
{
    Write("keep.hex", "mine");
    const CliRun kept = Isp({"read", "keep.hex"});
    EXPECT_EQ(kept.code, kExitFile);
    EXPECT_EQ(Read("keep.hex"), "mine");
    EXPECT_EQ(Notes(), "");  // refused before the port was opened

    ASSERT_EQ(Isp({"read", "keep.hex", "--force"}).code, kExitOk);
    EXPECT_EQ(Read("keep.hex"), IntelHexText(std::vector<std::uint8_t>(1024, 0xFF)));
}

TEST_F(KorvaispCliTest, PortFromTheSettingsFileWhichStaysAsItWas)
{
    Write("Korvano.ini", "COM5\r\n");
    setenv("KORVANO_COM1", (dir + "/no-such-device").c_str(), 1);  // COM1 would fail
    const CliRun run = Isp({"signature"});
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(Read("Korvano.ini"), "COM5\r\n");
}

// Each failure class has its own exit code and says what went wrong.
TEST_F(KorvaispCliTest, ExitCodePerFailureClass)
{
    const std::string missing = dir + "/no-such-device";
    struct Row {
        const char* name;
        std::function<void(CliBoard&)> setup;
        std::vector<std::string> args;
        int code;
        std::string err;  // a part of what is printed
    };
    const Row rows[] = {
        {"no action", nullptr, {}, kExitUsage, "no action given"},
        {"unknown action", nullptr, {"burn"}, kExitUsage, "unknown action \"burn\""},
        {"missing file", nullptr, {"program"}, kExitUsage, "program takes one argument"},
        {"unknown option", nullptr, {"signature", "--bogus"}, kExitUsage, "unknown option --bogus"},
        {"option of another action", nullptr, {"erase", "--force"}, kExitUsage, "--force does not go with erase"},
        {"port name", nullptr, {"signature", "--port", "COM10"}, kExitUsage, "use COM1 to COM9"},
        {"unknown preset", nullptr, {"fuses", "4,8 mhz"}, kExitUsage, "unknown fuse preset \"4,8 mhz\""},
        {"no such port", [&](CliBoard&) { setenv("KORVANO_COM2", missing.c_str(), 1); },
         {"signature", "--port", "COM2"}, kExitNoPort, "no such port: COM2"},
        {"no port selected", [](CliBoard& f) { f.Write("Korvano.ini", "COM0\r\n"); },
         {"signature"}, kExitNoPort, "no port selected"},
        {"permission denied",
         [&](CliBoard&) {
             setenv("KORVANO_COM3", missing.c_str(), 1);
             SetPortOpener([](const std::string& device, std::string& error) {
                 error = device + ": " + std::strerror(EACCES);
                 return std::unique_ptr<PortBackend>();
             });
         },
         {"signature", "--port", "COM3"}, kExitPermission, "dialout"},
        {"file refused", nullptr, {"program", "bad.hex"}, kExitFile, "\"bad.hex\" ist keine g"},
        {"file missing", nullptr, {"verify", "nothing.hex"}, kExitFile, "nothing.hex: cannot be opened"},
        {"chip not answering", [](CliBoard& f) { f.board->SetResetJumper(ResetJumper::Open); },
         {"program", "good.hex"}, kExitNoAnswer, "does not answer"},
        {"device gone", [](CliBoard& f) { f.board->UnplugAt(f.board->NowMs() + 2000); },
         {"program", "good.hex"}, kExitPortFailed, "the port failed while programming"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        Write("good.hex", IntelHexText(Pattern(64)));
        Write("bad.hex", ":10000000ZZ\r\n");
        if (row.setup) row.setup(*this);
        const CliRun run = Isp(row.args);
        EXPECT_EQ(run.code, row.code);
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A machine with a console UART and one USB adapter (fake sysfs and /dev);
// the adapter's node leads to the virtual board.
TEST_F(KorvaispCliTest, PortsListsTheMenusEntriesAndPortTakesADevice)
{
    FakeSysfs tree;
    tree.AddBuiltIn("ttyS0", 4);
    tree.SetConsoles("ttyS0");
    tree.AddUsb("ttyUSB0", {"FT232R USB UART", "FTDI", "A50285BI", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", 1});
    for (int n = 1; n <= 8; ++n) unsetenv(("KORVANO_COM" + std::to_string(n)).c_str());
    std::string opened;
    SetPortOpener([&](const std::string& device, std::string& error) {
        opened += device + ";";
        return BoardOpener(*board)("virtual", error);
    });

    const CliRun ports = Isp({"ports"});
    EXPECT_EQ(ports.code, kExitOk);
    EXPECT_EQ(ports.out, "COM1  (Systemkonsole)\n"
                         "COM2  /dev/ttyUSB0 \xE2\x80\x93 FT232R USB UART\n"
                         "COM3  (kein Ger\xC3\xA4t)\nCOM4  (kein Ger\xC3\xA4t)\nCOM5  (kein Ger\xC3\xA4t)\n"
                         "COM6  (kein Ger\xC3\xA4t)\nCOM7  (kein Ger\xC3\xA4t)\nCOM8  (kein Ger\xC3\xA4t)\n"
                         "COM9  virtuelles Board\n");
    EXPECT_EQ(opened, "");
    EXPECT_EQ(Notes(), "");  // listing touches no port

    for (const char* device : {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}) {
        SCOPED_TRACE(device);
        opened.clear();
        const CliRun run = Isp({"signature", "--port", device});
        EXPECT_EQ(run.code, kExitOk) << run.err;
        EXPECT_EQ(run.out, "signature: 1E 90 07 ATtiny13\n");
        EXPECT_EQ(opened, tree.root + "/dev/ttyUSB0;");
    }

    const struct {
        std::vector<std::string> args;
        int code;
        const char* err;
    } refused[] = {
        {{"signature", "--port", "/dev/ttyS0"}, kExitNoPort, "--port /dev/ttyS0: no serial port of this machine is there"},
        {{"signature", "--port", "/dev/ttyUSB1"}, kExitNoPort, "korvaisp ports lists them"},
        {{"signature", "--port", "COM3"}, kExitNoPort, "no such port: COM3: no serial device has this number"},
        {{"signature", "--port", "COM1"}, kExitNoPort, "COM1: /dev/ttyS0 is the system console, never opened"},
        {{"signature", "--port", "ttyUSB0"}, kExitUsage, "use COM1 to COM9 or a device path"},
        {{"ports", "--port", "COM2"}, kExitUsage, "--port does not go with ports"},
    };
    opened.clear();
    for (const auto& row : refused) {
        SCOPED_TRACE(row.args[2]);
        const CliRun run = Isp(row.args);
        EXPECT_EQ(run.code, row.code);
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(opened, "");
}

TEST_F(KorvaispCliTest, HelpListsActionsPresetsAndExitCodes)
{
    const CliRun run = Isp({"--help"});
    EXPECT_EQ(run.code, kExitOk);
    for (const char* part : {"program FILE.hex", "erase", "fuses PRESET", "fuses --read", "read OUT.hex",
                             "verify FILE.hex", "signature", "list FILE.hex", "\"128 kHz / 8\"",
                             "Any other text is an error", "8  the port failed"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

}  // namespace
