// korvaisp's command line against the virtual board on the virtual clock.
#include "ispprog/cli/korvaisp_cli.h"

#include "frame/cli_messages.h"
#include "isp/isp_read.h"
#include "ispprog/core/fuse_presets.h"
#include "serial/usb_latency.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/hex_fixture.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <unistd.h>

namespace {

// Drives korvaisp's entry function in-process and compares its exit code, output and error text
// with what the virtual chip really holds. Isp passes the arguments to RunCli, the fixture's board
// answers on the serial line, and the tests then look at the chip's memory, the board's trace and
// the files in the working directory. Board, environment and language outlive a single run, so
// rows that disturb them start with a RowScope or NewBoard, or set the value again. Tests of a
// failure at a certain moment first time a good run from the trace and then repeat it with the
// fault placed there.
CliRun Isp(const std::vector<std::string>& args, bool terminal = false)
{
    return RunCli(&KorvaispCli, "korvaisp", args, terminal);
}

// Test data in which neighbouring bytes differ, so a byte written one address off shows up. The
// values wrap at 256: index 37 gives 37 * 7 + 3 = 262, stored as 0x06. Index 36 gives 255, the
// same as an erased byte, so a check that a byte was programmed must not pick that index.
std::vector<std::uint8_t> Pattern(int n)
{
    std::vector<std::uint8_t> data(n);
    for (int i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return data;
}

// One record line with its checksum, as a file holds it.
std::string RecordLine(int address, int type, const std::vector<int>& data)
{
    // The line end is CR LF, and a test may cut or join these lines to build a damaged file;
    // Record itself adds no line end.
    return Record(address, type, data) + "\r\n";
}

// The end record: no data bytes, address 0, type 01. The checksum makes all bytes of the line add
// up to 0 modulo 256, and 0x01 + 0xFF does.
const std::string kEndLine = ":00000001FF\r\n";

// Gives the tests direct access to the chip's flash, past the ISP protocol, to prepare contents
// and to check the result independently of korvaisp's own read-back.
class KorvaispCliTest : public CliBoard {
protected:
    // Goes through board on each call, so it still reaches the right chip after a test has called
    // NewBoard. It is the live memory: writing to it changes the chip.
    MemoryBytes& Flash() { return board->GetChip().Memory().flash; }
    // A snapshot for comparing before and after; a reference from Flash() would change along with
    // the chip and the comparison could never fail.
    std::vector<std::uint8_t> FlashCopy() { return {Flash().begin(), Flash().end()}; }
};

TEST_F(KorvaispCliTest, ProgramThenReadBackGivesTheFilesBytes)
{
    // 1024 bytes fill the flash, 32 pages of 32 bytes, so the first and last page are both covered
    // and the range printed ends at 0x03FF.
    const std::vector<std::uint8_t> data = Pattern(1024);
    Write("image.hex", IntelHexText(data));

    const CliRun program = Isp({"program", "image.hex", "--port", "COM1"});
    ASSERT_EQ(program.code, kExitOk) << program.err;
    EXPECT_EQ(program.out, "programmed image.hex: 32 pages (0x0000 to 0x03FF)\n"
                           "verified 1024 bytes of image.hex: the flash matches\n");
    EXPECT_EQ(std::vector<std::uint8_t>(Flash().begin(), Flash().end()), data);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");

    // No --port here, unlike the run before: the default port has to lead to the same chip.
    const CliRun read = Isp({"read", "back.hex"});
    ASSERT_EQ(read.code, kExitOk) << read.err;
    EXPECT_EQ(Read("back.hex"), IntelHexText(data));
    // LoadHexFile leaves the bytes in the global FlashImage, and a later load overwrites them;
    // they have to be compared before anything else loads a file.
    const HexLoadResult back = LoadHexFile("back.hex", nullptr);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(std::vector<std::uint8_t>(FlashImage, FlashImage + 1024), data);
    EXPECT_FALSE(std::filesystem::exists("Korvano.ini"));  // never written
}

TEST_F(KorvaispCliTest, VerifyReportsTheFirstByteChangedBehindOurBack)
{
    Write("prog.hex", IntelHexText(Pattern(80)));
    // Without the verify of its own, so that the separate verify action in the next line is what
    // first confirms the contents.
    ASSERT_EQ(Isp({"program", "prog.hex", "--no-verify"}).code, kExitOk);
    ASSERT_EQ(Isp({"verify", "prog.hex"}).code, kExitOk);

    // Two bytes are changed so that the message must name the lower address and still count both.
    // Index 0x25 of the pattern is 0x06, inverted 0xF9; index 0x40 is 0xC3 and becomes 0x00. The
    // 80 bytes reach into a third page, hence three progress steps, and the run goes on to the end
    // after the first difference.
    Flash()[0x25] ^= 0xFF;  // 0x06 -> 0xF9
    Flash()[0x40] = 0x00;
    const CliRun verify = Isp({"verify", "prog.hex"});
    EXPECT_EQ(verify.code, kExitVerify);
    EXPECT_EQ(verify.err, "Verify 1/3\nVerify 2/3\nVerify 3/3\n"
                          "korvaisp: verify mismatch at 0x0025: file 0x06, chip 0xF9 (2 of 80 bytes differ)\n");
}

// The rows run in order on one board and build on each other: "fuses --read" reports the pair
// written by the row before it, and "erase" clears what "program" stored. Moving or removing a row
// can break a later one.
TEST_F(KorvaispCliTest, ActionsOnTheChip)
{
    Write("prog.hex", IntelHexText(Pattern(40)));
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::function<void(VirtualBoard&)> check;
    };
    // The low fuse 0x69 of the first fuses row and 0x79 of the second differ only in bit 4, so the
    // second row shows that its own value was written. For 40 bytes, program reports the two whole
    // pages up to 0x003F, while the verify counts the 40 bytes of the file only.
    const Row rows[] = {
        {"signature", {"signature"}, "signature: 1E 90 07 ATtiny13\n", nullptr},
        // Read as the window's box reads it: the table's text is what is said.
        {"fuses with a point", {"fuses", "4.8 mhz / 8"}, "fuses written for \"4,8 MHz / 8\": high 0xEB, low 0x69\n",
         [](VirtualBoard& b) { EXPECT_EQ(b.GetChip().Memory().fuseLow, 0x69); }},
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
        // Rows with nullptr have an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (row.check) row.check(*board);
    }
    // Looked at once for the whole sequence: the trace gathers the faults of all the rows, so a
    // timing or protocol error in one of them is found here.
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

// Programming over korvatest's bootloader: a note before the pages, in the
// command line's language, and the run goes on.
TEST_F(KorvaispCliTest, ProgrammingOverTheBootloaderIsANoteNotAQuestion)
{
    // The English text runs on into "Write 1/2", which pins the note to the place just before the
    // first page and shows that no question comes between. The German row checks only the
    // beginning of the note.
    const struct {
        const char* lang;
        const char* note;
    } rows[] = {
        {"C.UTF-8", "korvaisp: note: the chip holds korvatest's bootloader (word 0 jumps to word 0x180); programming "
                    "erases it, and korvatest's uploads fail until it is installed again (korvatest install, RES "
                    "at GND)\nWrite 1/2\n"},
        {"de_DE.UTF-8", "korvaisp: Hinweis: im Chip steht der Bootloader von korvatest (Wort 0 springt zu Wort "
                        "0x180); Programmieren l\u00f6scht ihn"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        const RowScope<CliBoard> fresh(*this);
        ASSERT_TRUE(LoadHexFile(KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex", nullptr).ok);
        // The bootloader is placed straight into the chip's memory, with no korvaisp run, so the
        // run below is the first to meet it.
        std::copy(FlashImage, FlashImage + 1024, Flash().begin());
        Write("prog.hex", IntelHexText(Pattern(40)));
        SpeakLanguage(nullptr, nullptr, nullptr, r.lang);
        const CliRun run = Isp({"program", "prog.hex"});
        // Back to the test language before the checks, so that a failing one cannot leave the
        // German setting to the rows and tests after it.
        UseTestEnvironment();
        EXPECT_EQ(run.code, kExitOk) << run.err;
        EXPECT_NE(run.err.find(r.note), std::string::npos) << run.err;
        EXPECT_EQ(Flash()[39], Pattern(40)[39]);
        // Byte 0x300 is word 0x180, where the bootloader begins: flash words are two bytes wide.
        // The 40 bytes of the program end far below it, so only the erase can have cleared it.
        EXPECT_EQ(Flash()[0x300], 0xFF);  // erased with the rest
    }
    // Without the bootloader nothing is said.
    Write("prog.hex", IntelHexText(Pattern(40)));
    // The counterpart to the rows above: a chip without the bootloader must not bring up the note,
    // or it would be said on each ordinary run.
    const CliRun plain = Isp({"program", "prog.hex"});
    EXPECT_EQ(plain.code, kExitOk);
    EXPECT_EQ(plain.err.find("bootloader"), std::string::npos) << plain.err;
}

// The 20 bytes are more than one row of 16 can show: the rest moves to a second row that is
// indented and has no address of its own. The last line, an address with no bytes, belongs to the
// end record.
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

// Both the order and the content matter. The refusal comes before the port is opened, so no chip
// is reset for a read whose result could not be stored; with --force a blank chip still gives a
// file with all 1024 bytes, 0xFF included.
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

// read --force never replaces the state file of the board it reads (by any
// name): the board would say "not a board state file" ever after.
TEST_F(KorvaispCliTest, ReadNeverReplacesTheBoardsStateFile)
{
    std::string error;
    ASSERT_TRUE(board->UseStateFile("chip.txt", error)) << error;
    // A run that changes the chip is needed first, as the file is only then written with a state
    // that the refused reads can be compared against.
    ASSERT_EQ(Isp({"erase", "--no-verify"}).code, kExitOk);   // the state is saved
    const std::string saved = Read("chip.txt");
    ASSERT_NE(saved, "");
    // Set only after the ASSERT lines: a failed one returns from the test at once and would skip
    // the unsetenv at the end. Inside the loop there are only EXPECT checks for the same reason of
    // always reaching it.
    setenv("KORVANO_BOARD_STATE", "chip.txt", 1);
    // Three spellings of one file, plain, with "./" and absolute. Comparing the names as text
    // would catch just the first, so the check has to recognise the file itself.
    for (const std::string& name : {std::string("chip.txt"), std::string("./chip.txt"), dir + "/chip.txt"}) {
        SCOPED_TRACE(name);
        const CliRun run = Isp({"read", name, "--force"});
        EXPECT_EQ(run.code, kExitFile);
        EXPECT_NE(run.err.find("is the virtual board's state file"), std::string::npos) << run.err;
        EXPECT_EQ(Read("chip.txt"), saved);
    }
    unsetenv("KORVANO_BOARD_STATE");
}

// An adapter gone the moment the port opens is reported as gone, not as
// a baud rate the device refused; a preset echoed has its control
// characters escaped.
TEST_F(KorvaispCliTest, AnAdapterGoneAtOnceAndOddPresetsAreToldPlainly)
{
    // Zero delay: the device disappears at the moment of opening, when the port's settings are
    // being made and a failure there could be taken for a refused baud rate.
    board->UnplugAfterOpen(0);
    const CliRun run = Isp({"signature"});
    EXPECT_NE(run.code, kExitOk);
    EXPECT_NE(run.err.find("virtual board: unplugged"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("baud rate refused"), std::string::npos) << run.err;

    // The argument holds a real escape character followed by "[2J", which clears the screen on
    // many terminals. The message must show it as the four characters \x1B and leave the rest
    // readable.
    const CliRun preset = Isp({"fuses", "9.6\x1b[2J MHz"});
    EXPECT_EQ(preset.code, kExitUsage);
    EXPECT_NE(preset.err.find("\"9.6\\x1B[2J MHz\""), std::string::npos) << preset.err;
}

// The presets are one table: every entry is listed by --help, taken by
// fuses and written as its pair, and recognised by fuses --read.
TEST_F(KorvaispCliTest, EveryPresetOfTheTableIsListedWrittenAndRecognised)
{
    // Help texts and fuse pairs are held in two arrays; a preset added to one of them only stops
    // the build here.
    static_assert(kFusePresetTexts.size() == std::size(kFusePresets));
    const std::string help = Isp({"--help"}).out;
    for (const FusePresetEntry& p : kFusePresets) {
        SCOPED_TRACE(p.text);
        // The quotation marks are part of the search. Without them "4,8 MHz" would also be found
        // inside "4,8 MHz / 8", and a missing entry would go unnoticed.
        EXPECT_NE(help.find(std::string("\"") + p.text + "\""), std::string::npos);
        // The board is not renewed between presets, so each one is written to a chip that runs on
        // the clock of the preset before, the slow ones included. The ASSERT stops the test at the
        // first failure, since the checks below would then only see the old pair.
        const CliRun run = Isp({"fuses", p.text});
        ASSERT_EQ(run.code, kExitOk) << run.err;
        EXPECT_EQ(board->GetChip().Memory().fuseHigh, p.pair.high);
        EXPECT_EQ(board->GetChip().Memory().fuseLow, p.pair.low);
        EXPECT_NE(Isp({"fuses", "--read"}).out.find(std::string("\"") + p.text + "\""), std::string::npos);
    }
}

// COM5 comes from the file alone. COM1 is pointed at a device that does not exist, so a run that
// ignored the file and took COM1 would fail and not pass by chance.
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
    // Lives longer than the table: the "no such port" row captures it by reference and reads it
    // only when its setup runs in the loop.
    const std::string missing = dir + "/no-such-device";
    struct Row {
        const char* name;
        std::function<void(CliBoard&)> setup;
        std::vector<std::string> args;
        int code;
        std::string err;  // a part of what is printed
    };
    // Each row names the exit code and a part of the message, since several causes share a code:
    // "no such port" and "no port selected" both end with kExitNoPort. The preset "4.8" is refused
    // although it begins like a known one, so a preset has to be given in full.
    const Row rows[] = {
        {"no action", nullptr, {}, kExitUsage, "no action given"},
        {"unknown action", nullptr, {"burn"}, kExitUsage, "unknown action \"burn\""},
        {"missing file", nullptr, {"program"}, kExitUsage, "program takes one argument"},
        {"unknown option", nullptr, {"signature", "--bogus"}, kExitUsage, "unknown option --bogus"},
        {"option of another action", nullptr, {"erase", "--force"}, kExitUsage, "--force does not go with erase"},
        {"port name", nullptr, {"signature", "--port", "COMX"}, kExitUsage, "use COM1 to COM9"},
        {"unknown preset", nullptr, {"fuses", "4.8"}, kExitUsage, "unknown fuse preset \"4.8\""},
        {"no such port", [&](CliBoard&) { setenv("KORVANO_COM2", missing.c_str(), 1); },
         {"signature", "--port", "COM2"}, kExitNoPort, "no such port: COM2"},
        {"no port selected", [](CliBoard& f) { f.Write("Korvano.ini", "COM0\r\n"); },
         {"signature"}, kExitNoPort, "no port selected"},
        {"file refused", nullptr, {"program", "bad.hex"}, kExitFile, "\"bad.hex\" is no valid HEX file"},
        {"file missing", nullptr, {"verify", "nothing.hex"}, kExitFile, "nothing.hex: cannot be opened"},
        {"chip not answering", [](CliBoard& f) { f.board->SetResetJumper(ResetJumper::Open); },
         {"program", "good.hex"}, kExitNoAnswer, "does not answer"},
        {"device gone", [](CliBoard& f) { f.board->UnplugAt(f.board->Now() + 2000 * kNsPerMs); },
         {"program", "good.hex"}, kExitPortFailed, "the port failed while programming"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows must not see each other's setup. One leaves COM0 in the settings file and another
        // opens the RES jumper; with the jumper still open the last row would end with
        // kExitNoAnswer and not with kExitPortFailed.
        const RowScope<CliBoard> fresh(*this);
        Write("good.hex", IntelHexText(Pattern(64)));
        Write("bad.hex", ":10000000ZZ\r\n");
        // The setup comes after the files are written and right before the run, as the "device
        // gone" row counts its 2000 ms from the board's present time.
        if (row.setup) row.setup(*this);
        const CliRun run = Isp(row.args);
        EXPECT_EQ(run.code, row.code);
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
        // Standard output carries results only. A script that reads it must get nothing from a
        // failed run, whatever the error text says.
        EXPECT_EQ(run.out, "");
    }
}

// A device the user may not open (errno EACCES) has its own exit code and
// names the group that helps (Linux; Windows' codes: cli_port_win32_test).
TEST_F(KorvaispCliTest, NoRightsNamesTheDialoutGroup)
{
    setenv("KORVANO_COM3", (dir + "/no-such-device").c_str(), 1);
    // Takes the place of the real opener: it returns no backend and fills in both the text and the
    // errno. The refusal therefore does not depend on the rights of the user who runs the test.
    UseOpener([](const std::string& device, OpenError& error) {
        error = {device + ": " + std::strerror(EACCES), EACCES};
        return std::unique_ptr<PortBackend>();
    });
    const CliRun run = Isp({"signature", "--port", "COM3"});
    EXPECT_EQ(run.code, kExitPermission);
    EXPECT_NE(run.err.find("dialout"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// A machine with a console UART and one USB adapter (fake sysfs and /dev);
// the adapter's node leads to the virtual board.
TEST_F(KorvaispCliTest, PortsListsTheMenusEntriesAndPortTakesADevice)
{
    FakeSysfs tree;
    tree.AddBuiltIn("ttyS0", 4);
    tree.SetConsoles("ttyS0");
    tree.AddUsb("ttyUSB0", {"FT232R USB UART", "FTDI", "A50285BI", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", 1});
    // The numbers COM1 to COM8 must come from the fake machine; a variable still set would
    // override its entry. COM9 is left alone and is listed as the virtual board.
    for (int n = 1; n <= 8; ++n) unsetenv(("KORVANO_COM" + std::to_string(n)).c_str());
    std::string opened;
    // Notes each device path asked for and then connects to the virtual board, whatever the path.
    // The semicolon separates the entries, so a device opened twice would show as two.
    UseOpener([&](const std::string& device, OpenError& error) {
        opened += device + ";";
        return BoardOpener(*board)("virtual", error);
    });

    const CliRun ports = Isp({"ports"});
    EXPECT_EQ(ports.code, kExitOk);
    // The entries are in German although the test language is English: they are the texts of the
    // window's menu. The console UART keeps its number COM1, so the adapter is COM2.
    EXPECT_EQ(ports.out, "COM1  (Systemkonsole)\n"
                         "COM2  /dev/ttyUSB0 \xE2\x80\x93 FT232R USB UART\n"
                         "COM3  (kein Ger\xC3\xA4t)\nCOM4  (kein Ger\xC3\xA4t)\nCOM5  (kein Ger\xC3\xA4t)\n"
                         "COM6  (kein Ger\xC3\xA4t)\nCOM7  (kein Ger\xC3\xA4t)\nCOM8  (kein Ger\xC3\xA4t)\n"
                         "COM9  virtuelles Board\n");
    EXPECT_EQ(opened, "");
    EXPECT_EQ(Notes(), "");  // listing touches no port

    // The second name is the stable by-id link of the same adapter. Both must end at the same node
    // under the fake root, as the check of opened below demands.
    for (const char* device : {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}) {
        SCOPED_TRACE(device);
        opened.clear();
        const CliRun run = Isp({"signature", "--port", device});
        EXPECT_EQ(run.code, kExitOk) << run.err;
        EXPECT_EQ(run.out, "signature: 1E 90 07 ATtiny13\n");
        EXPECT_EQ(opened, tree.root + "/dev/ttyUSB0;");
    }

    // The reasons differ behind one exit code: a console is there but is never opened, COM3 has no
    // device, and a path may be unknown. "ttyUSB0" without its directory is a usage error, being
    // neither a COM number nor a path.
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
        // Labels the row with its third argument, so a new row needs at least three of them.
        SCOPED_TRACE(row.args[2]);
        const CliRun run = Isp(row.args);
        EXPECT_EQ(run.code, row.code);
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Checked after the loop: opened was cleared before it, so an attempt by any of the refused
    // rows would still stand here.
    EXPECT_EQ(opened, "");
}

TEST_F(KorvaispCliTest, HelpListsActionsPresetsAndExitCodes)
{
    const CliRun run = Isp({"--help"});
    EXPECT_EQ(run.code, kExitOk);
    for (const char* part : {"program FILE.hex", "erase", "fuses PRESET", "fuses --read", "read OUT.hex",
                             "verify FILE.hex", "signature", "list FILE.hex", "\"128 kHz / 8\"",
                             "Any other text is refused before the chip", "8  the port failed"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

// The chip ignores page address bits above its 32 pages: data above 0x3FF
// would land on its first pages. Such a file is refused once the signature
// has named the chip, before the erase.
TEST_F(KorvaispCliTest, ProgramRefusesDataAboveTheChipsFlash)
{
    // In the last row 16 bytes from 0x3F8 reach up to 0x407: eight still fit, and the address
    // reported is 0x400, the first that does not. Decimal 5000 is 0x1388.
    const std::vector<int> sixteen(16, 0x00);
    const struct {
        const char* name;
        std::string content;
        std::string err;
    } rows[] = {
        {"16 bytes at 0x400", RecordLine(0x400, 0, sixteen) + kEndLine, "sets data at 0x0400"},
        {"a program and a byte at 5000", RecordLine(0x10, 0, {1, 2}) + RecordLine(5000, 0, {0}) + kEndLine,
         "sets data at 0x1388"},
        {"a record across 0x3FF", RecordLine(0x3F8, 0, sixteen) + kEndLine, "sets data at 0x0400"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const RowScope<CliBoard> fresh(*this);
        // The flash is filled first, as a blank one would look the same after an unwanted erase.
        // Notes() is not checked here: the port does get opened, since the chip's size is known
        // only from its signature.
        for (int a = 0; a < 1024; ++a) Flash()[a] = static_cast<std::uint8_t>(a);
        const std::vector<std::uint8_t> before = FlashCopy();
        Write("big.hex", row.content);
        const CliRun run = Isp({"program", "big.hex"});
        EXPECT_EQ(run.code, kExitFile);
        EXPECT_NE(run.err.find("big.hex " + row.err + ", above the chip's flash"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FlashCopy(), before);  // nothing was erased or written
    }
}

// Damaged lines and files without data: refused, nothing reaches the chip;
// the reader's reason and the consequence in the user's language, once.
TEST_F(KorvaispCliTest, ProgramRefusesDamagedFilesAndSendsNothing)
{
    // How the rows fail: 01 + 55 is 0x56, so the checksum must be 0xAA and not AB. A length of
    // 0x10 needs 1 + 2 * (1 + 2 + 1 + 16 + 1) = 43 characters, and that is reported before the
    // "ZZ" is. The control character is the ninth, the second digit of the record type; its
    // literal is split because \x would otherwise swallow the "55AA" after it.
    const struct {
        const char* name;
        std::string content;
        std::string english;
        std::string german;
    } rows[] = {
        {"a line without ':'", "00000001FF\r\n", "(line 1): the line does not begin with ':' but with '0'",
         "(Zeile 1): die Zeile beginnt nicht mit ':', sondern mit '0'"},
        {"a data line without ':'", RecordLine(0, 0, {1}) + RecordLine(0x10, 0, {2}).substr(1) + kEndLine,
         "(line 2): the line does not begin with ':'", "(Zeile 2): die Zeile beginnt nicht mit ':'"},
        {"checksum", RecordLine(0, 0, {1}) + ":0100000055AB\r\n" + kEndLine,
         "(line 2): checksum wrong: expected AA, the line has AB",
         "(Zeile 2): Pr\u00fcfsumme falsch: erwartet AA, in der Zeile steht AB"},
        {"a bad digit", ":10000000ZZ\r\n", "(line 1): line too short: 16 data bytes and the checksum need 43",
         "(Zeile 1): Zeile zu kurz: 16 Datenbytes und die Pr\u00fcfsumme brauchen 43"},
        {"a control character", ":0100000\x01" "55AA\r\n" + kEndLine,
         "(line 1): the character 0x01 in column 9 is no hex digit (record type)",
         "(Zeile 1): das Zeichen 0x01 in Spalte 9 ist keine Hex-Ziffer (Satztyp)"},
        {"a base above 64 KB", ":020000040001F9\r\n" + RecordLine(0, 0, {1}) + kEndLine,
         "(line 1): record of type 04 sets the base address 0x10000",
         "(Zeile 1): Satz vom Typ 04 setzt die Basisadresse 0x10000"},
        {"only the end record", kEndLine, "holds no data", "enth\u00e4lt keine Daten"},
        {"only a start address", ":04000005000000CD2A\r\n" + kEndLine, "holds no data", "enth\u00e4lt keine Daten"},
    };
    // Counts how often a text occurs, since find alone would not notice the consequence being
    // printed twice, once by the reader and once by the action.
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    for (const char* lang : {"C", "de_DE.UTF-8"}) {
        const bool german = lang[0] == 'd';
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(lang) + ", " + row.name);
            const RowScope<CliBoard> fresh(*this);
            SpeakLanguage(nullptr, nullptr, nullptr, lang);
            // Any value but 0xFF will do: it makes an erase visible in the comparison with the
            // copy taken next.
            Flash()[0] = 0x12;
            const std::vector<std::uint8_t> before = FlashCopy();
            Write("bad.hex", row.content);
            const CliRun run = Isp({"program", "bad.hex"});
            UseTestEnvironment();
            EXPECT_EQ(run.code, kExitFile);
            EXPECT_NE(run.err.find(german ? row.german : row.english), std::string::npos) << run.err;
            EXPECT_EQ(count(run.err, german ? "Es wurde nichts programmiert." : "Nothing was programmed."), 1)
                << run.err;
            EXPECT_EQ(run.out, "");
            // Stricter than for data above the flash: a damaged file is recognised without the
            // chip, so the port must not even be opened.
            EXPECT_EQ(Notes(), "");
            EXPECT_EQ(FlashCopy(), before);
        }
    }
}

TEST_F(KorvaispCliTest, VerifyRefusesAFileWithoutData)
{
    // With nothing to compare, a verify would find no difference and could report a match. The
    // second file has a record with four bytes, but they are a start address and do not count as
    // data.
    for (const std::string& content : {kEndLine, ":04000005000000CD2A\r\n" + kEndLine}) {
        SCOPED_TRACE(content);
        Write("empty.hex", content);
        const CliRun run = Isp({"verify", "empty.hex"});
        EXPECT_EQ(run.code, kExitFile);
        EXPECT_NE(run.err.find("holds no data"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was verified"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(KorvaispCliTest, AddressAndStartRecordsStoreNothing)
{
    // The start record carries address 0000 and the bytes 00 00 00 CD. Taken for data it would
    // overwrite 0x0000 to 0x0003, so the real data lies at 0x10, where the two cannot be confused.
    // The base address 0 in the first line is accepted, as it moves nothing.
    Write("prog.hex", ":020000040000FA\r\n" + RecordLine(0x10, 0, {1, 2, 3, 4}) +
                          ":04000005000000CD2A\r\n" + kEndLine);
    const CliRun run = Isp({"program", "prog.hex"});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.out, "programmed prog.hex: 1 page (0x0000 to 0x001F)\n"
                       "verified 4 bytes of prog.hex: the flash matches\n");
    std::vector<std::uint8_t> want(1024, 0xFF);
    for (int i = 0; i < 4; ++i) want[0x10 + i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(FlashCopy(), want);  // the start address did not land at 0x0000
}

// program reads its file once and verifies against that image: the file
// replaced by another one once the pages are written changes nothing.
TEST_F(KorvaispCliTest, ProgramReadsItsFileOnce)
{
    const std::vector<std::uint8_t> data = Pattern(100);
    Write("prog.hex", IntelHexText(data));
    // Standard output that swaps the file when "programmed" is printed,
    // before the verify.
    struct Swapping : std::stringbuf {
        // Called by the stream for the text it is given; the swap works as long as "programmed"
        // arrives in one piece. The temporary ofstream is closed at the end of its statement, so
        // the new file is complete before the program goes on to verify.
        std::streamsize xsputn(const char* text, std::streamsize n) override
        {
            if (std::string_view(text, static_cast<std::size_t>(n)).find("programmed") != std::string_view::npos)
                std::ofstream("prog.hex", std::ios::binary) << IntelHexText(std::vector<std::uint8_t>(100, 0x5A));
            return std::stringbuf::xsputn(text, n);
        }
    } swapping;
    std::ostream out(&swapping);
    std::ostringstream err;
    const char* const argv[] = {"korvaisp", "program", "prog.hex"};
    // Called directly and not through Isp, because the output has to go to this test's own stream
    // buffer.
    const int code = KorvaispCli(3, argv, CliStreams{out, err, false});
    EXPECT_EQ(code, kExitOk) << err.str();
    EXPECT_EQ(swapping.str(), "programmed prog.hex: 4 pages (0x0000 to 0x007F)\n"
                              "verified 100 bytes of prog.hex: the flash matches\n");
    EXPECT_TRUE(std::equal(data.begin(), data.end(), Flash().begin()));
    // Without this check the test would also pass if the swap had never taken place.
    EXPECT_EQ(Read("prog.hex"), IntelHexText(std::vector<std::uint8_t>(100, 0x5A)));  // the swap did happen
}

TEST_F(KorvaispCliTest, EraseWithoutVerifyExaminesTheEcho)
{
    // With --no-verify the echo to Programming Enable is the only sign of a chip. The byte shows
    // both outcomes: it survives the run without an answer and is gone after the second one.
    Flash()[0] = 0x12;
    board->SetResetJumper(ResetJumper::Open);  // RES not at GND: no ISP answer
    const CliRun silent = Isp({"erase", "--no-verify"});
    EXPECT_EQ(silent.code, kExitNoAnswer);
    EXPECT_NE(silent.err.find("the chip does not answer"), std::string::npos) << silent.err;
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(Flash()[0], 0x12);

    board->SetResetJumper(ResetJumper::Gnd);
    const CliRun erased = Isp({"erase", "--no-verify"});
    EXPECT_EQ(erased.code, kExitOk) << erased.err;
    EXPECT_EQ(erased.out, "erase sequence sent\n");
    EXPECT_EQ(Flash()[0], 0xFF);
}

// After "128 kHz / 8" the chip runs at 16 kHz: the link's normal clock is
// too fast for it, so every sequence retries once at the slow pace and says
// so; "Default" then brings the normal pace back.
TEST_F(KorvaispCliTest, AChipOnTheSlowestClockIsReachedAtTheSlowPace)
{
    const std::vector<std::uint8_t> data = Pattern(200);
    Write("prog.hex", IntelHexText(data));
    // Two cycles at 16 kHz take 2 / 16000 s = 0.125 ms. The normal pace stays below that and is
    // recorded as a fault; the slow one, 0.3 ms a step, is above it.
    const std::string slowFault = "not more than two cycles of the chip's 16 kHz clock (0.125 ms)";
    const std::string note = "answered only at the slow ISP clock";

    ASSERT_EQ(Isp({"fuses", "128 kHz / 8"}).code, kExitOk);
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x6B);
    // The pair is read back at the next reset, which brings the new clock:
    // too fast at first, then at the slow pace.
    EXPECT_NE(board->GetTrace().Text(TraceKind::Fault).find(slowFault), std::string::npos);
    // Drops the faults of the fuses run, so that those found further down must come from the
    // program runs.
    board->GetTrace().Clear();

    const CliRun program = Isp({"program", "prog.hex"});
    EXPECT_EQ(program.code, kExitOk) << program.err;
    EXPECT_EQ(program.out, "programmed prog.hex: 7 pages (0x0000 to 0x00DF)\n"
                           "verified 200 bytes of prog.hex: the flash matches\n");
    EXPECT_TRUE(std::equal(data.begin(), data.end(), Flash().begin()));
    // Once for the run (programming and read-back both took the slow pace),
    // in the run's language only.
    const auto told = [](const std::string& err) {   // the messages, without the progress lines
        std::string lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("korvaisp: ", 0) == 0) lines += line + "\n";
        return lines;
    };
    EXPECT_EQ(told(program.err), "korvaisp: note: the chip answered only at the slow ISP clock, 0.3 ms a step (it runs on "
                           "a very slow clock, such as \"128 kHz / 8\", or the USB adapter delivers CTS later than "
                           "expected)\n")
        << program.err;
    SpeakLanguage(nullptr, nullptr, nullptr, "de_DE.UTF-8");
    const CliRun german = Isp({"program", "prog.hex"});
    UseTestEnvironment();
    EXPECT_EQ(german.code, kExitOk) << german.err;
    EXPECT_EQ(told(german.err), "korvaisp: Hinweis: der Chip antwortete nur mit dem langsamen ISP-Takt, 0,3 ms je Schritt "
                          "(er l\u00e4uft mit einem sehr langsamen Takt wie \"128 kHz / 8\", oder der USB-Adapter "
                          "liefert CTS sp\u00e4ter als erwartet)\n")
        << german.err;
    EXPECT_NE(board->GetTrace().Text(TraceKind::Fault).find(slowFault), std::string::npos);

    const CliRun verify = Isp({"verify", "prog.hex"});
    EXPECT_EQ(verify.code, kExitOk) << verify.err;
    EXPECT_NE(verify.err.find(note), std::string::npos) << verify.err;

    // This run still meets the chip at 16 kHz and needs the slow pace itself; the new clock holds
    // only from the next reset on. That is why the trace is cleared once more after it, before the
    // absence of faults is checked.
    const CliRun fuses = Isp({"fuses", "Default"});
    EXPECT_EQ(fuses.code, kExitOk) << fuses.err;
    EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x6A);

    // At 1.2 MHz the normal pace works again, at the first attempt.
    board->GetTrace().Clear();
    const CliRun again = Isp({"program", "prog.hex"});
    EXPECT_EQ(again.code, kExitOk) << again.err;
    EXPECT_EQ(again.err.find("langsam"), std::string::npos) << again.err;
    EXPECT_EQ(again.err.find(note), std::string::npos) << again.err;
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

// When, after the port opened, the board saw the n-th ISP instruction
// that starts with the given bytes ("4C" Write Program Memory Page).
double InstructionMs(const Trace& trace, const std::string& starts, int n)
{
    // Starts again at each opening, so the time returned counts from the latest opening before the
    // instruction.
    double opened = -1;
    for (const TraceEvent& e : trace.Events()) {
        if (e.kind == TraceKind::Note && e.text == "port opened") opened = e.Ms();
        // n is counted from 0 and goes down only when the kind and the first bytes match, as &&
        // stops at the first false part. With n = 2 two matches are passed over and the third is
        // returned; the -1 below means there were too few.
        if (e.kind == TraceKind::Isp && e.text.rfind(starts, 0) == 0 && n-- == 0) return e.Ms() - opened;
    }
    return -1;
}

// The chip falls silent during the page writes: what is said is what
// happened, erased and the pages confirmed, and the chip holds just that.
TEST_F(KorvaispCliTest, ChipFallingSilentDuringThePagesSaysWhatWasWritten)
{
    const std::vector<std::uint8_t> old = Pattern(1024);
    // Four pages with the same values 0xA0 to 0xBF in each. None of them is 0xFF, so a written
    // page can be told from an erased one byte by byte.
    std::vector<std::uint8_t> program(4 * 32);
    for (std::size_t i = 0; i < program.size(); ++i) program[i] = static_cast<std::uint8_t>(0xA0 + i % 32);
    Write("prog.hex", IntelHexText(program));
    std::copy(old.begin(), old.end(), Flash().begin());
    // The measuring run. The virtual clock lets the runs below reach the same instructions at the
    // same times after opening, as long as the file and the old flash contents are the same.
    ASSERT_EQ(Isp({"program", "prog.hex", "--no-verify"}).code, kExitOk);
    const Trace& clean = board->GetTrace();
    // All times are taken out of the trace here, because clean refers to the trace of this board
    // and NewBoard is called below.
    const double erase = InstructionMs(clean, "AC 80", 0);
    const double page0 = InstructionMs(clean, "4C", 0);
    const double page1 = InstructionMs(clean, "4C", 1);
    const double page2 = InstructionMs(clean, "4C", 2);
    ASSERT_GT(erase, 0);
    const struct {
        const char* name;
        // Halfway between two instructions, so that the one before has surely arrived and the one
        // after has not. Between the writes of page 1 and page 2 this leaves pages 0 and 1, two in
        // all.
        double silentMs;
        int written;   // pages that hold the program afterwards
        const char* said;
    } rows[] = {
        {"before page 0's write", (erase + page0) / 2, 0,
         "it had been erased, so the old program is gone, and no page of the new one (4 pages) was confirmed. Is "
         "the board still connected and the jumper on RES at GND? Then program again.\n"},
        {"between page 1 and page 2", (page1 + page2) / 2, 2,
         "it had been erased, so the old program is gone; pages 0 to 1 of the new one were written, the rest of its "
         "4 pages not. Is the board still connected and the jumper on RES at GND? Then program again.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NewBoard();
        std::copy(old.begin(), old.end(), Flash().begin());
        board->SilentAfterOpen(MsToNs(row.silentMs));
        const CliRun run = Isp({"program", "prog.hex"});
        EXPECT_EQ(run.code, kExitNoAnswer);
        EXPECT_NE(run.err.find("korvaisp: The chip stopped answering while the pages were written"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("nothing was erased"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // Covers the whole flash: the confirmed pages hold the new program and the rest reads
        // 0xFF. A byte of the old pattern there would mean that the message about the erase was
        // wrong.
        for (int a = 0; a < 1024; ++a)
            ASSERT_EQ(Flash()[a], a < 32 * row.written ? program[a] : 0xFF) << "address " << a;
    }
}

// The fuses were written and echoed, then the read-back finds no chip: the
// message says they were written and are not verified.
TEST_F(KorvaispCliTest, FusesWrittenThenTheReadBackFailingSaysSo)
{
    ASSERT_EQ(Isp({"fuses", "4,8 MHz"}).code, kExitOk);
    // "AC A0" writes the low fuse. Falling silent 5 ms after it lets the write and its echo
    // through and stops the chip before the read-back can succeed, which is the case the message
    // describes.
    const double low = InstructionMs(board->GetTrace(), "AC A0", 0);
    ASSERT_GT(low, 0);
    const struct {
        const char* lang;
        const char* said;
    } rows[] = {
        {"C.UTF-8", "korvaisp: the fuses were written (high 0xEB, low 0x79), but the chip does not answer for the "
                    "read-back (no 0x53 echo to Programming Enable): they are not verified"},
        {"de_DE.UTF-8", "korvaisp: die Fuses wurden geschrieben (High 0xEB, Low 0x79), aber beim Zur\u00fccklesen "
                        "antwortet der Chip nicht"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        NewBoard();
        board->SilentAfterOpen(MsToNs(low + 5));
        SpeakLanguage(nullptr, nullptr, nullptr, r.lang);
        const CliRun run = Isp({"fuses", "4.8 MHz"});
        UseTestEnvironment();
        EXPECT_EQ(run.code, kExitNoAnswer);
        EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // The message claims that the fuses were written, and the chip's memory must bear it out
        // although the run ended with an error.
        EXPECT_EQ(board->GetChip().Memory().fuseLow, 0x79);
    }
}

// KORVANO_BOARD_UNPLUG_MS / _SILENT_MS at every point of every action: the
// run fails with exit 8 or 6 and a message, never reports success.

const std::vector<SweepAction>& IspSweepActions()
{
    // Built once and shared by the sweeps over both kinds of fault. The rows using prog.hex rely
    // on the caller to write it, with Pattern(100).
    static const std::vector<SweepAction> actions = {
        {"program", {"program", "prog.hex"}, nullptr},
        {"program --no-verify", {"program", "prog.hex", "--no-verify"}, nullptr},
        {"erase", {"erase"}, nullptr},
        // Examines the Programming Enable echo, then sends the erase and
        // reads nothing back: a chip that falls silent after the echo
        // cannot be told from one that erased.
        {"erase --no-verify", {"erase", "--no-verify"}, nullptr, false},
        {"fuses", {"fuses", "4,8 MHz"}, nullptr},
        {"fuses --read", {"fuses", "--read"}, nullptr},
        {"read", {"read", "out.hex", "--force"}, nullptr},
        {"verify", {"verify", "prog.hex"},
         [](VirtualBoard& b) {
             // Puts the file's bytes into the chip; on a blank one verify would end with a
             // mismatch even without a fault, and the sweep could not tell the two apart.
             const std::vector<std::uint8_t> p = Pattern(100);
             std::copy(p.begin(), p.end(), b.GetChip().Memory().flash.begin());
         }},
        {"signature", {"signature"}, nullptr},
    };
    return actions;
}

TEST_F(KorvaispCliTest, AdapterVanishingAtAnyPointFailsTheRun)
{
    Write("prog.hex", IntelHexText(Pattern(100)));
    for (const SweepAction& a : IspSweepActions()) SweepFaults(*this, &KorvaispCli, "korvaisp", a, SweepFault::Unplug);
}

TEST_F(KorvaispCliTest, ChipFallingSilentAtAnyPointFailsTheRun)
{
    Write("prog.hex", IntelHexText(Pattern(100)));
    // Leaves out the action marked as not detectable: when the chip falls silent after its echo,
    // that run may rightly end with success.
    for (const SweepAction& a : IspSweepActions())
        if (a.silentDetectable) SweepFaults(*this, &KorvaispCli, "korvaisp", a, SweepFault::Silent);
}

// Through a USB adapter a read checks the chip's echo only once, at its
// end: a chip that falls silent at any point of a read still fails the
// run, nothing reported as read or verified.
TEST_F(KorvaispCliTest, ThroughAnAdapterAChipFallingSilentInAReadFailsIt)
{
    Write("prog.hex", IntelHexText(Pattern(100)));
    // Prepares the board for the sweep: the adapter model and flash contents that match prog.hex.
    // An ASSERT inside a lambda leaves only the lambda, so a failure here is reported but the
    // sweep still goes on.
    const auto viaFtdi = [](VirtualBoard& b) {
        AdapterModel model;
        std::string error;
        ASSERT_TRUE(ParseAdapter("ftdi", model, error)) << error;
        b.SetAdapter(model);
        const std::vector<std::uint8_t> p = Pattern(100);
        std::copy(p.begin(), p.end(), b.GetChip().Memory().flash.begin());
    };
    for (const SweepAction& a : {SweepAction{"read", {"read", "out.hex", "--force"}, viaFtdi},
                                 SweepAction{"verify", {"verify", "prog.hex"}, viaFtdi}})
        SweepFaults(*this, &KorvaispCli, "korvaisp", a, SweepFault::Silent, 12);
}

}  // namespace

// The command line speaks German under a German locale and English
// otherwise; the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set
// decides.
class CliLanguage : public KorvaispCliTest {
protected:
    // The arguments stand for LANGUAGE, LC_ALL, LC_MESSAGES and LANG in this order, the order in
    // which they take precedence; nullptr leaves a variable unset.
    void Speak(const char* language, const char* all, const char* messages, const char* lang)
    {
        SpeakLanguage(language, all, messages, lang);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed ASSERT, so the tests of this class may end
        // in German and need not restore the language themselves. It comes before the base class
        // takes the fixture down.
        UseTestEnvironment();  // English again
        KorvaispCliTest::TearDown();
    }
};

TEST_F(CliLanguage, TheLocaleDecides)
{
    // Each row sets a stronger variable against a weaker one: LC_ALL=C beats two German settings,
    // and LANGUAGE=en beats a German LANG. Of a list such as "de:en" the first entry counts, and a
    // name without a character set, "de_CH", is enough.
    const struct {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        bool german;
    } rows[] = {
        {nullptr, nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", true},
        {nullptr, nullptr, "de_AT.UTF-8", "C.UTF-8", true},
        {nullptr, "C", "de_DE.UTF-8", "de_DE.UTF-8", false},
        {"de:en", nullptr, nullptr, "en_GB.UTF-8", true},
        {"en", nullptr, nullptr, "de_DE.UTF-8", false},
        {"", nullptr, nullptr, "de_CH", true},  // empty counts as unset
    };
    for (const auto& r : rows) {
        Speak(r.language, r.all, r.messages, r.lang);
        EXPECT_EQ(CliGerman(), r.german) << (r.language ? r.language : "-") << " " << (r.all ? r.all : "-")
                                         << " " << (r.messages ? r.messages : "-") << " "
                                         << (r.lang ? r.lang : "-");
    }
}

// A port the user may not open: both ways to the rights, in each language
// (the package's udev rule for USB adapters, the dialout group for any port).
TEST_F(CliLanguage, NoRightsNamesBothWays)
{
    // The parts are searched for one by one, so the device name and the text between them may
    // change; what must stay is the refusal and both remedies, in one and the same run.
    const struct {
        const char* lang;
        const char* denied;
        const char* rule;
        const char* group;
    } rows[] = {
        {"C.UTF-8", ": permission denied: ",
         "a USB serial adapter (ttyUSB, ttyACM) opens for the user logged in at the computer once the udev rule of "
         "the korvano package is there (install the package, then plug the adapter in again)",
         "any serial port opens for members of the group dialout (sudo adduser $USER dialout, then log in again)"},
        {"de_DE.UTF-8", ": keine Berechtigung: ",
         "Ein USB-Seriell-Adapter (ttyUSB, ttyACM) \u00f6ffnet sich dem am Rechner angemeldeten Benutzer, sobald die "
         "udev-Regel des Pakets korvano da ist (das Paket installieren, dann den Adapter neu einstecken)",
         "jede serielle Schnittstelle \u00f6ffnet sich den Mitgliedern der Gruppe dialout (sudo adduser $USER dialout, "
         "dann neu anmelden)"},
    };
    setenv("KORVANO_COM3", (dir + "/no-such-device").c_str(), 1);
    UseOpener([](const std::string& device, OpenError& error) {
        error = {device + ": " + std::strerror(EACCES), EACCES};
        return std::unique_ptr<PortBackend>();
    });
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        Speak(nullptr, nullptr, nullptr, r.lang);
        const CliRun run = Isp({"signature", "--port", "COM3"});
        EXPECT_EQ(run.code, kExitPermission);
        for (const char* part : {r.denied, r.rule, r.group}) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
    }
}

TEST_F(CliLanguage, MessagesInBothLanguages)
{
    const struct {
        const char* lang;
        const char* unknown;
        const char* noAnswer;
        const char* erased;
        const char* progress;  // the blank check's last line
        const char* note;      // the USB adapter's latency note, in part
    } rows[] = {
        {"C.UTF-8", "korvaisp: unknown action \"flash\"\nkorvaisp: see korvaisp --help\n",
         "korvaisp: the chip does not answer (nothing was erased) (no 0x53 echo to Programming Enable, also not at the slower ISP "
         "clocks): is the board connected and RES held at GND?\n",
         "erase sequence sent\nverified: all 1024 bytes read 0xFF\n", "Blank check 32/32\n",
         "the FTDI adapter ttyUSB0 delivers received bytes only every 16 ms (its latency_timer may not be changed)"},
        {"de_DE.UTF-8", "korvaisp: unbekannte Aktion \"flash\"\nkorvaisp: siehe korvaisp --help\n",
         "korvaisp: der Chip antwortet nicht (nichts wurde gel\u00f6scht) (kein Echo 0x53 auf Programming Enable, auch nicht mit "
         "langsameren ISP-Takten): ist das Board angeschlossen und steckt der Jumper auf RES an GND?\n",
         "L\u00f6schfolge gesendet\ngepr\u00fcft: alle 1024 Bytes lesen sich als 0xFF\n", "Leerpr\u00fcfung 32/32\n",
         "der FTDI-Adapter ttyUSB0 liefert empfangene Bytes nur alle 16 ms (sein latency_timer darf nicht ge\u00e4ndert "
         "werden)"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        Speak(nullptr, nullptr, nullptr, r.lang);
        const CliRun unknown = RunCli(KorvaispCli, "korvaisp", {"flash"});
        EXPECT_EQ(unknown.code, kExitUsage);
        EXPECT_EQ(unknown.err, r.unknown);

        // The jumper is set before each of the two runs, as the second half of a row needs a chip
        // that answers and the next row one that does not.
        board->SetResetJumper(ResetJumper::Open);
        const CliRun silent = RunCli(KorvaispCli, "korvaisp", {"erase", "--no-verify"});
        EXPECT_EQ(silent.code, kExitNoAnswer);
        EXPECT_NE(silent.err.find(r.noAnswer), std::string::npos) << silent.err;

        board->SetResetJumper(ResetJumper::Gnd);
        const CliRun erased = RunCli(KorvaispCli, "korvaisp", {"erase"});
        EXPECT_EQ(erased.code, kExitOk) << erased.err;
        EXPECT_EQ(erased.out, r.erased);
        EXPECT_NE(erased.err.find(r.progress), std::string::npos) << erased.err;

        // As the command line prints the note of a port it opens.
        EXPECT_NE(MsgPieces(LatencyNote("ttyUSB0", 16), kLatencyNotePieces).find(r.note), std::string::npos);
    }
}

TEST_F(CliLanguage, HelpInBothLanguages)
{
    Speak(nullptr, nullptr, nullptr, "C.UTF-8");
    const std::string english = RunCli(KorvaispCli, "korvaisp", {"--help"}).out;
    const std::vector<std::string> actions = HelpActions(english);
    // "fuses" appears twice because writing a preset and --read have an entry each. This English
    // list is the measure for the German help below: the same actions in the same order.
    ASSERT_EQ(actions, (std::vector<std::string>{"program", "erase", "fuses", "fuses", "read", "verify", "signature",
                                                 "list", "ports"}));
    const struct {
        const char* lang;
        const char* first;
        const char* erase;
        const char* exit8;
    } rows[] = {
        {"C.UTF-8", "Usage: korvaisp ACTION [ARGUMENTS] [--port COMn|DEVICE]\n",
         "  erase [--no-verify]\n        the \"L\u00f6schen\" sequence; then check that the flash reads blank\n",
         "  8  the port failed during the run (device gone, I/O error)\n"},
        {"de_DE.UTF-8", "Aufruf: korvaisp AKTION [ARGUMENTE] [--port COMn|GER\u00c4T]\n",
         "  erase [--no-verify]\n        die Folge \"L\u00f6schen\"; pr\u00fcft dann, dass der Flash leer ist\n",
         "  8  der Port ist w\u00e4hrend des Laufs ausgefallen (Ger\u00e4t verschwunden,\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        Speak(nullptr, nullptr, nullptr, r.lang);
        const CliRun help = RunCli(KorvaispCli, "korvaisp", {"--help"});
        EXPECT_EQ(help.code, kExitOk);
        // rfind with position 0 matches only at the very beginning, so nothing may be printed
        // before the usage line.
        EXPECT_EQ(help.out.rfind(r.first, 0), 0u) << help.out;
        EXPECT_NE(help.out.find(r.erase), std::string::npos) << help.out;
        EXPECT_NE(help.out.find(r.exit8), std::string::npos) << help.out;
        EXPECT_EQ(HelpActions(help.out), actions);
    }
    // The language is still that of the last row, German. This would fail if --help ignored the
    // language and gave the English text.
    EXPECT_NE(RunCli(KorvaispCli, "korvaisp", {"--help"}).out, english);
}
