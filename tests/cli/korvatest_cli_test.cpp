// korvatest's command line against the virtual board on the virtual clock,
// with a bootloader stand-in as the chip's running program.
#include "testbench/cli/korvatest_cli.h"

#include "isp/flash_image.h"
#include "isp/isp_read.h"
#include "testbench/core/install.h"
#include "testbench/core/upload.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/hex_fixture.h"

#include <algorithm>
#include <csignal>
#include <sstream>
#include <array>

namespace {

CliRun Bench(const std::vector<std::string>& args)
{
    return RunCli(&KorvatestCli, "korvatest", args);
}

// Greets with 0x69 when the break is released on a powered board, takes
// page frames (0xC9, address, 32 bytes) into its own flash, echoes each
// word's two bytes and answers each frame with its status, and counts run
// commands.
struct BootStandIn : ProgramSide {
    explicit BootStandIn(VirtualBoard& b) : board(b) { flash.fill(0xFF); }
    void Start(BoardNs) override { breakHeld = board.Break(); }
    void LinesChanged(BoardNs at) override
    {
        if (breakHeld && !board.Break() && greets) board.QueueToPc(boot::kGreeting, at + kNsPerMs);
        breakHeld = board.Break();
    }
    void ByteFromPc(BoardNs at, std::uint8_t v, long) override
    {
        bytes.push_back(v);
        if (need == 0) {
            if (v == boot::kPageCommand) need = 34, frame.clear();
            if (v == boot::kRunCommand) ++runs;
            return;
        }
        frame.push_back(v);
        --need;
        if (frame.size() > 2 && frame.size() % 2 == 0) {
            board.QueueToPc(frame[frame.size() - 2], at + kNsPerMs);
            board.QueueToPc(v, at + MsToNs(1.1));
        }
        if (need == 0) {
            const int a = 256 * frame[0] + frame[1];
            std::copy(frame.begin() + 2, frame.end(), flash.begin() + a);
            pages.push_back(a / 32);
            board.QueueToPc(status, at + kNsPerMs);
        }
    }

    VirtualBoard& board;
    bool greets = true;
    int status = 'o';   // the page status it answers
    bool breakHeld = false;
    int need = 0;
    std::vector<std::uint8_t> frame, bytes;
    std::array<std::uint8_t, 1024> flash;
    std::vector<int> pages;
    int runs = 0;
};

// n bytes of 0x11 whose first word is an RJMP (0xC011).
std::vector<std::uint8_t> RjmpFirst(int n)
{
    std::vector<std::uint8_t> program(n, 0x11);
    program[1] = 0xC0;
    return program;
}

class KorvatestCliTest : public CliBoard {
protected:
    // The chip runs the stand-in: RES open.
    BootStandIn& Running()
    {
        auto side = std::make_unique<BootStandIn>(*board);
        BootStandIn& ref = *side;
        board->SetProgramSide(std::move(side));
        board->SetResetJumper(ResetJumper::Open);
        return ref;
    }
};

TEST_F(KorvatestCliTest, InstallWritesTheFileAndTheFuses)
{
    std::vector<std::uint8_t> image(0x340, 0xFF);
    for (int a = 0x300; a < 0x340; ++a) image[a] = static_cast<std::uint8_t>(a);
    Write("boot.hex", IntelHexText(image));

    const CliRun run = Bench({"install", "--file", "boot.hex", "--port", "COM2"});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.out, "installed boot.hex: 26 pages; fuses high 0xEB, low 0x79\n"
                       "verified 832 bytes of flash and both fuses\n");
    const ChipMemory& chip = board->GetChip().Memory();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip.flash.begin()));
    EXPECT_EQ(chip.fuseHigh, 0xEB);
    EXPECT_EQ(chip.fuseLow, 0x79);
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
    EXPECT_FALSE(std::filesystem::exists("Korvano.ini"));
}

// Without --file: VTQT417.hex in the working directory, else the one in
// the installed data folder; the run says which it wrote.
TEST_F(KorvatestCliTest, InstallFindsTheBootloaderFileAndSaysWhichItUsed)
{
    struct Case {
        const char* name;
        bool inWorkDir, inDataFolder;
        int code;
        int pages;            // of the file written (working directory 1, data folder 2)
        std::string out, err;  // parts expected in the output ($D: data folder, $W: working directory)
    };
    const Case cases[] = {
        {"both: the working directory's", true, true, kExitOk, 1,
         "installed VTQT417.hex from the working directory $W: 1 page;", "using VTQT417.hex from the working directory $W\n"},
        {"data folder only", false, true, kExitOk, 2,
         "installed $D/VTQT417.hex from the installed data folder: 2 pages;",
         "using $D/VTQT417.hex from the installed data folder\n"},
        {"neither", false, false, kExitFile, 0, "", "Installed data folder: $D\nNothing was sent to the chip.\n"},
    };
    const std::string data = dir + "/share/korvano";
    const auto expand = [&](std::string text) {
        for (auto [key, value] : {std::pair{"$D", data}, std::pair{"$W", dir}})
            for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, 2, value);
        return text;
    };
    std::filesystem::create_directories(data);
    SetBootloaderDataFolder(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->GetChip().Memory().flash.fill(0xFF);
        std::filesystem::remove("VTQT417.hex");
        std::filesystem::remove(data + "/VTQT417.hex");
        if (c.inWorkDir) Write("VTQT417.hex", IntelHexText(std::vector<std::uint8_t>(32, 0x11)));
        if (c.inDataFolder)
            Write(data + "/VTQT417.hex", IntelHexText(std::vector<std::uint8_t>(64, 0x22)));

        const CliRun run = Bench({"install"});
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_NE(run.out.find(expand(c.out)), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(expand(c.err)), std::string::npos) << run.err;
        const ChipMemory& chip = board->GetChip().Memory();
        const int value = c.pages == 1 ? 0x11 : c.pages == 2 ? 0x22 : 0xFF;
        EXPECT_EQ(chip.flash[0], value);
        EXPECT_EQ(chip.flash[32], c.pages == 2 ? 0x22 : 0xFF);
    }
    SetBootloaderDataFolder(std::nullopt);
}

TEST_F(KorvatestCliTest, CalibrateSendsTheStream)
{
    BootStandIn& chip = Running();
    const CliRun run = Bench({"calibrate"});
    EXPECT_EQ(run.code, kExitOk) << run.err;
    std::vector<std::uint8_t> want(21, 0x00);
    want[0] = 0xFF;
    EXPECT_EQ(chip.bytes, want);
}

TEST_F(KorvatestCliTest, UploadSendsThePagesThroughTheBootloader)
{
    BootStandIn& chip = Running();
    std::vector<std::uint8_t> program(40);
    for (int i = 0; i < 40; ++i) program[i] = static_cast<std::uint8_t>(0x10 + i);
    program[0] = 0x09;  // RJMP to word 0x00A
    program[1] = 0xC0;
    Write("prog.hex", IntelHexText(program));

    const CliRun run = Bench({"upload", "prog.hex"});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.out, "uploaded prog.hex: pages 0 to 2 and page 23, then the run command\n");
    EXPECT_EQ(chip.pages, (std::vector<int>{0, 1, 2, 23}));
    EXPECT_EQ(chip.runs, 1);
    EXPECT_EQ(chip.flash[0], 0x7F);  // word 0: the jump to the bootloader
    EXPECT_EQ(chip.flash[1], 0xC1);
    EXPECT_TRUE(std::equal(program.begin() + 2, program.end(), chip.flash.begin() + 2));
    EXPECT_EQ(chip.flash[0x2FC] + 256 * chip.flash[0x2FD], 0xCE8B);  // the moved reset jump
}

// A pupil's folder and file named as Windows users name them: the upload
// and the installation take them as they are written, and the installed
// data folder may lie below such a folder too.
TEST_F(KorvatestCliTest, NamesWithUmlautsAreTheUsersFiles)
{
    std::filesystem::create_directories(PathOf("J\u00fcrgen/Programme"));
    const std::string boot = Write("J\u00fcrgen/Programme/VTQT417.hex", IntelHexText(std::vector<std::uint8_t>(64, 0x22)));
    const CliRun named = Bench({"install", "--file", boot});
    EXPECT_EQ(named.code, kExitOk) << named.err;
    EXPECT_EQ(board->GetChip().Memory().flash[32], 0x22);
    board->GetChip().Memory().flash.fill(0xFF);
    SetBootloaderDataFolder(dir + "/J\u00fcrgen/Programme");
    const CliRun installed = Bench({"install"});
    SetBootloaderDataFolder(std::nullopt);
    EXPECT_EQ(installed.code, kExitOk) << installed.err;
    EXPECT_NE(installed.out.find("J\u00fcrgen/Programme"), std::string::npos) << installed.out;
    EXPECT_NE(installed.out.find("from the installed data folder"), std::string::npos) << installed.out;
    EXPECT_EQ(board->GetChip().Memory().flash[32], 0x22);

    BootStandIn& chip = Running();
    const std::string program = Write("J\u00fcrgen/\u00dcbung.hex", IntelHexText(RjmpFirst(40)));
    const CliRun upload = Bench({"upload", program});
    ASSERT_EQ(upload.code, kExitOk) << upload.err;
    EXPECT_EQ(upload.out, "uploaded " + program + ": pages 0 to 2 and page 23, then the run command\n");
    EXPECT_EQ(chip.flash[2], 0x11);
}

// Under a German locale --help, the progress lines and the results are
// German; English otherwise, as before.
class KorvatestLanguage : public KorvatestCliTest {
protected:
    void TearDown() override
    {
        UseTestEnvironment();  // English again
        KorvatestCliTest::TearDown();
    }
};

TEST_F(KorvatestLanguage, HelpProgressAndResultsInBothLanguages)
{
    SpeakLanguage(nullptr, nullptr, nullptr, "C.UTF-8");
    const std::vector<std::string> actions = HelpActions(Bench({"--help"}).out);
    ASSERT_EQ(actions, (std::vector<std::string>{"install", "calibrate", "upload", "ports", "terminal"}));
    const struct {
        const char* lang;
        const char* first;
        const char* calibrate;
        const char* progress;
        const char* uploaded;
        const char* calibrated;
    } rows[] = {
        {"C.UTF-8", "Usage: korvatest ACTION [ARGUMENTS] [--port COMn|DEVICE]\n",
         "  calibrate\n        the \"RC-Oszillator kalibrieren\" stream (RES open): 0xFF, then\n",
         "Upload 1/3\nUpload 2/3\nUpload 3/3\n",
         "uploaded prog.hex: pages 0 to 2 and page 23, then the run command\n",
         "calibration stream sent: 0xFF, then twenty 0x00 at 20 ms; the bootloader greeted afterwards\n"},
        {"de_DE.UTF-8", "Aufruf: korvatest AKTION [ARGUMENTE] [--port COMn|GER\u00c4T]\n",
         "  calibrate\n        die Folge \"RC-Oszillator kalibrieren\" (Jumper auf RES offen): 0xFF,\n",
         "Hochladen 1/3\nHochladen 2/3\nHochladen 3/3\n",
         "hochgeladen: prog.hex: Seiten 0 bis 2 und Seite 23, dann der Startbefehl\n",
         "Kalibrierfolge gesendet: 0xFF, dann zwanzigmal 0x00 im Abstand von 20 ms; danach meldete sich der "
         "Bootloader\n"},
    };
    std::vector<std::uint8_t> program(40, 0x00);
    program[0] = 0x09;  // RJMP to word 0x00A
    program[1] = 0xC0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        SpeakLanguage(nullptr, nullptr, nullptr, r.lang);
        const CliRun help = Bench({"--help"});
        EXPECT_EQ(help.code, kExitOk);
        EXPECT_EQ(help.out.rfind(r.first, 0), 0u) << help.out;
        EXPECT_NE(help.out.find(r.calibrate), std::string::npos) << help.out;
        EXPECT_EQ(HelpActions(help.out), actions);

        Running();
        Write("prog.hex", IntelHexText(program));
        const CliRun upload = Bench({"upload", "prog.hex"});
        ASSERT_EQ(upload.code, kExitOk) << upload.err;
        EXPECT_EQ(upload.err, r.progress);
        EXPECT_EQ(upload.out, r.uploaded);

        const CliRun calibrate = Bench({"calibrate"});
        EXPECT_EQ(calibrate.code, kExitOk) << calibrate.err;
        EXPECT_EQ(calibrate.out, r.calibrated);
    }
}

// A program that ends in page 23, below the slot, fits: every byte is sent
// and nothing is said about a rest.
TEST_F(KorvatestCliTest, ProgramEndingInPage23IsSentWhole)
{
    for (const int highest : {0x2E0, 0x2E1, 0x2F0, 0x2FB}) {
        SCOPED_TRACE(highest);
        const RowScope<CliBoard> fresh(*this);
        BootStandIn& chip = Running();
        std::vector<std::uint8_t> program(highest + 1, 0x00);
        program[1] = 0xC0;  // RJMP to word 1
        program[highest] = 0xA5;
        Write("long.hex", IntelHexText(program));
        const CliRun run = Bench({"upload", "long.hex"});
        EXPECT_EQ(run.code, kExitOk) << run.err;
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "uploaded long.hex: pages 0 to 23 and page 23, then the run command\n");
        EXPECT_EQ(chip.pages.size(), 25u);
        EXPECT_EQ(chip.flash[highest], 0xA5);
    }
}

// A file for a larger chip is told as such, in the command line's language.
TEST_F(KorvatestCliTest, FileForALargerChipIsRefusedAsSuch)
{
    BootStandIn& chip = Running();
    std::vector<std::uint8_t> program(0x1000, 0x00);
    program[1] = 0xC0;
    Write("big.hex", IntelHexText(program));
    const CliRun run = Bench({"upload", "big.hex"});
    EXPECT_EQ(run.code, kExitFile);
    EXPECT_NE(run.err.find("korvatest: The program holds data up to address 0x0FFF, beyond the ATtiny13's flash (1 "
                           "KB, 0x0000 to 0x03FF): it is made for a larger chip. Nothing was sent to the chip."),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(chip.bytes.empty());
}

// A first jump that cannot be moved aside is refused in the command
// line's language, nothing sent.
TEST_F(KorvatestCliTest, UnmovableFirstJumpIsRefusedInTheCommandLinesLanguage)
{
    const struct {
        const char* lang;
        const char* said;
    } rows[] = {
        {"C.UTF-8", "korvatest: The program's first word 0xCFFF is an RJMP to word 0x000, outside the program's "
                    "words 0x001 to 0x17D"},
        {"de_DE.UTF-8", "korvatest: Das erste Wort des Programms, 0xCFFF, ist ein RJMP zu Wort 0x000, "
                        "au\u00dferhalb der Worte 0x001 bis 0x17D"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        const RowScope<CliBoard> fresh(*this);
        SpeakLanguage(nullptr, nullptr, nullptr, r.lang);
        BootStandIn& chip = Running();
        Write("loop.hex", IntelHexText({0xFF, 0xCF}));  // rjmp .-2
        const CliRun run = Bench({"upload", "loop.hex"});
        UseTestEnvironment();
        EXPECT_EQ(run.code, kExitFile);
        EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
        EXPECT_TRUE(chip.pages.empty());
        EXPECT_EQ(chip.runs, 0);
    }
}

TEST_F(KorvatestCliTest, ProgramReachingTheBootloaderIsRefusedWithNothingSent)
{
    BootStandIn& chip = Running();
    Write("long.hex", IntelHexText(std::vector<std::uint8_t>(0x300, 0x00)));
    const CliRun run = Bench({"upload", "long.hex"});
    EXPECT_EQ(run.code, kExitFile);
    EXPECT_NE(run.err.find("The program reaches address 0x2FF and so into the bootloader's area"), std::string::npos)
        << run.err;
    SpeakLanguage(nullptr, nullptr, nullptr, "de_DE.UTF-8");
    const CliRun german = Bench({"upload", "long.hex"});
    UseTestEnvironment();
    EXPECT_EQ(german.code, kExitFile);
    EXPECT_NE(german.err.find("Das Programm reicht bis Adresse 0x2FF und damit in den Bereich des Bootloaders"),
              std::string::npos)
        << german.err;
    EXPECT_TRUE(chip.pages.empty());
    EXPECT_EQ(chip.runs, 0);
}

// The same listing as korvaisp's, and a USB adapter chosen by its device.
TEST_F(KorvatestCliTest, PortsAndAnAdapterByItsDevice)
{
    FakeSysfs tree;
    tree.AddUsb("ttyACM0", {"", "", "", "", 1});
    for (int n = 1; n <= 9; ++n) unsetenv(("KORVANO_COM" + std::to_string(n)).c_str());
    std::string opened;
    UseOpener([&](const std::string& device, OpenError& error) {
        opened += device + ";";
        return BoardOpener(*board)("virtual", error);
    });
    const CliRun ports = Bench({"ports"});
    EXPECT_EQ(ports.code, kExitOk);
    EXPECT_EQ(ports.out.substr(0, ports.out.find('\n') + 1), "COM1  /dev/ttyACM0 \xE2\x80\x93 USB-Seriell-Adapter\n");
    EXPECT_EQ(std::count(ports.out.begin(), ports.out.end(), '\n'), 9);
    EXPECT_EQ(opened, "");

    BootStandIn& chip = Running();
    const CliRun run = Bench({"calibrate", "--port", "/dev/ttyACM0"});
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(chip.bytes.size(), 21u);
    EXPECT_EQ(opened, tree.root + "/dev/ttyACM0;");
}

// Each step of install is judged by its own result: a chip that falls
// silent during the flash write is reported as that (it was reported as
// "the flash was written, but ... the fuse step"), and --no-verify skips
// the read-back.
TEST_F(KorvatestCliTest, InstallSaysWhichStepFailed)
{
    Write("boot.hex", IntelHexText(std::vector<std::uint8_t>(0x340, 0x5A)));
    board->SilentAfterOpen(MsToNs(1500));   // the flash write runs from about 1.4 s to 2 s
    const CliRun silent = Bench({"install", "--file", "boot.hex"});
    EXPECT_EQ(silent.code, kExitNoAnswer);
    EXPECT_NE(silent.err.find("the chip stopped answering while the flash was written"), std::string::npos)
        << silent.err;
    EXPECT_EQ(silent.err.find("the flash was written, but"), std::string::npos) << silent.err;
    EXPECT_EQ(silent.out, "");

    board->SilentAfterOpen(-1);
    const CliRun quick = Bench({"install", "--file", "boot.hex", "--no-verify"});
    ASSERT_EQ(quick.code, kExitOk) << quick.err;
    EXPECT_EQ(quick.out, "installed boot.hex: 26 pages; fuses high 0xEB, low 0x79\n");
    EXPECT_EQ(Bench({"calibrate", "--no-verify"}).code, kExitUsage);
}

TEST_F(KorvatestCliTest, ExitCodePerFailureClass)
{
    struct Row {
        const char* name;
        std::vector<std::string> args;
        bool running;     // RES open, the stand-in runs
        bool greets;
        int code;
        std::string err;  // a part of what is printed
    };
    const Row rows[] = {
        {"unknown action", {"flash"}, false, true, kExitUsage, "unknown action \"flash\""},
        {"option of another action", {"calibrate", "--file", "x.hex"}, false, true, kExitUsage,
         "--file does not go with calibrate"},
        {"bootloader file missing", {"install"}, false, true, kExitFile, "VTQT417.hex"},
        {"upload file refused", {"upload", "bad.hex"}, true, true, kExitFile, "\"bad.hex\" is no valid HEX file (line 1)"},
        {"install: chip not answering", {"install", "--file", "good.hex"}, true, true, kExitNoAnswer,
         "the chip does not answer"},
        {"upload: no greeting", {"upload", "good.hex"}, true, false, kExitNoAnswer,
         "the bootloader does not answer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RowScope<CliBoard> fresh(*this);
        Write("good.hex", IntelHexText(RjmpFirst(32)));
        Write("bad.hex", ":10000000ZZ\r\n");
        if (row.running) Running().greets = row.greets;
        const CliRun run = Bench(row.args);
        EXPECT_EQ(run.code, row.code);
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
    }
}

// The terminal against the chip executing examples/echo (38400 baud at
// 4.8 MHz): what goes in comes back, at the chip's rate only.
class TerminalOnEcho : public CliBoard {
protected:
    void SetUp() override
    {
        CliBoard::SetUp();
        ChipMemory& m = board->GetChip().Memory();
        ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/echo/echo.hex", nullptr).ok);
        std::copy(FlashImage, FlashImage + 1024, m.flash.begin());
        m.fuseLow = 0x79;
        m.fuseHigh = 0xEB;
        board->SetResetJumper(ResetJumper::Open);
    }
    CliRun Terminal(const std::string& input, const std::vector<std::string>& args)
    {
        std::vector<const char*> argv{"korvatest", "terminal", "--port", "COM1"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::istringstream in(input);
        std::ostringstream out, err;
        CliRun run;
        run.code = KorvatestCli(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, false, &in});
        run.out = out.str();
        run.err = err.str();
        return run;
    }
};

TEST_F(TerminalOnEcho, AnswersBytesSentAtItsRate)
{
    struct Row {
        const char* name;
        std::string input;
        std::vector<std::string> args;
        std::string out;
    };
    // echo takes one byte at a time: a byte typed comes back, and so does
    // every byte of piped input, sent at that pace (every other one was
    // lost when they went back to back); at 9600 the chip misreads a byte
    // and its answer, at 38400, is misread by the port.
    const Row rows[] = {
        {"raw", "K", {}, "K"},
        {"hex", "\x5A", {"--hex"}, "5A\n"},
        {"piped line", "Hallo Welt\n", {}, "Hallo Welt\n"},
        {"piped line, hex", "Hallo Welt\n", {"--hex"}, "48 61 6C 6C 6F 20 57 65 6C 74 0A\n"},
        {"hex, the port at 9600", "K", {"--hex", "--baud", "9600"}, "CF\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RowScope<CliBoard> fresh(*this);
        const double t0 = board->NowMs();
        const CliRun run = Terminal(row.input, row.args);
        EXPECT_EQ(run.code, kExitOk) << run.err;
        EXPECT_EQ(run.out, row.out);
        // The supply's 100 ms, then one second after the input ended.
        EXPECT_NEAR(board->NowMs() - t0, 1100, 25);
        EXPECT_FALSE(board->Rts());   // closed: the supply is off again
    }
}

// Input without end (</dev/zero) is streamed: read only as far as the chip
// takes it (a bounded buffer ahead), and Ctrl-C ends the run at any time.
// It was read whole into memory first (13 GB in 20 s), deaf to Ctrl-C.
TEST_F(TerminalOnEcho, EndlessInputIsStreamedAndCtrlCEndsIt)
{
    struct Zeros : std::streambuf {
        std::size_t taken = 0;
        char zero = 0;
        int_type underflow() override
        {
            if (++taken == 20000) std::raise(SIGINT);   // the user presses Ctrl-C
            setg(&zero, &zero, &zero + 1);
            return 0;
        }
    } zeros;
    std::istream in(&zeros);
    std::vector<const char*> argv{"korvatest", "terminal", "--port", "COM1", "--hex"};
    std::ostringstream out, err;
    const double t0 = board->NowMs();
    const int code = KorvatestCli(static_cast<int>(argv.size()), argv.data(), CliStreams{out, err, false, &in});
    EXPECT_EQ(code, kExitOk) << err.str();
    EXPECT_EQ(zeros.taken, 20000u);
    // At 38400 baud the input goes at 1280 bytes a second (one every three
    // frames): what was read and not sent is at most the buffer.
    const double ms = board->NowMs() - t0;
    EXPECT_GE(ms, 100 + (20000.0 - 4096) / 1280 * 1000 - 100) << ms;
}

// A port that fails in the terminal is reported with its reason, as the
// other actions report it.
TEST_F(TerminalOnEcho, APortFailingInTheTerminalSaysWhy)
{
    board->UnplugAfterOpen(MsToNs(300));
    const CliRun run = Terminal("", {});
    EXPECT_EQ(run.code, kExitPortFailed);
    EXPECT_EQ(run.err, "korvatest: the port failed in the terminal: virtual board: unplugged\n");
}

TEST_F(TerminalOnEcho, SecondsAndRatesAreChecked)
{
    const CliRun wait = Terminal("", {"--seconds", "2.5"});
    EXPECT_EQ(wait.code, kExitOk);
    // Decimal numbers only; what is echoed has its control characters escaped.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--baud", "fast"},
                                                 std::vector<std::string>{"--seconds", "-1"},
                                                 std::vector<std::string>{"--baud", "0"},
                                                 std::vector<std::string>{"--seconds", "0x10"},
                                                 std::vector<std::string>{"--seconds", "1e3"},
                                                 std::vector<std::string>{"--seconds", "inf"},
                                                 std::vector<std::string>{"--seconds", " 2"},
                                                 std::vector<std::string>{"--seconds", "2."},
                                                 std::vector<std::string>{"--baud", "+9600"},
                                                 std::vector<std::string>{"--baud", "0x2580"},
                                                 std::vector<std::string>{"--baud", "96\x1b[2J00"}}) {
        const CliRun run = Terminal("", args);
        EXPECT_EQ(run.code, kExitUsage) << args[1];
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    }
    EXPECT_NE(Terminal("", {"--baud", "96\x1b[2J00"}).err.find("--baud 96\\x1B[2J00: a rate"), std::string::npos);
    EXPECT_EQ(Terminal("", {"--seconds", "0.25", "--baud", "9600"}).code, kExitOk);
    EXPECT_EQ(Bench({"calibrate", "--hex"}).code, kExitUsage);
}

// The bootloader's answers are checked: a page status other than 'o' ends
// the upload at once, with exit 6 naming the page and the answer.
TEST_F(KorvatestCliTest, UploadStopsAtTheFirstPageNotWritten)
{
    const struct {
        int status;
        std::string err;
    } rows[] = {
        {'e', "page 0: the page status was 'e' (0x65) (not written: is SELFPRGEN programmed?) instead of "
              "'o' (0x6F) (written)"},
        {'r', "page 0: the page status was 'r' (0x72) (refused) instead of 'o' (0x6F) (written)"},
        {0x00, "page 0: the page status was 0x00 instead of 'o'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.err);
        const RowScope<CliBoard> fresh(*this);
        BootStandIn& chip = Running();
        chip.status = row.status;
        Write("good.hex", IntelHexText(RjmpFirst(100)));
        const CliRun run = Bench({"upload", "good.hex"});
        EXPECT_EQ(run.code, kExitNoAnswer);
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(chip.pages, std::vector<int>{0});
        EXPECT_EQ(chip.runs, 0);
    }
}

TEST_F(KorvatestCliTest, UploadRefusesAFileWithoutData)
{
    BootStandIn& chip = Running();
    Write("empty.hex", ":00000001FF\r\n");
    const CliRun run = Bench({"upload", "empty.hex"});
    EXPECT_EQ(run.code, kExitFile);
    EXPECT_NE(run.err.find("\"empty.hex\" holds no data"), std::string::npos) << run.err;
    EXPECT_TRUE(chip.bytes.empty());
}

// Only an RJMP can be moved to the reset slot: any other first word is
// refused with its value before anything is sent (it was rewritten as if it
// were a jump, and the program never ran).
TEST_F(KorvatestCliTest, UploadRefusesAFirstWordThatIsNoJump)
{
    BootStandIn& chip = Running();
    const struct {
        const char* name;
        std::string content;
        const char* word;
    } rows[] = {
        {"code from 0x10 on, word 0 erased", Record(0x10, 0, {0x09, 0xC0}) + "\r\n:00000001FF\r\n", "0xFFFF"},
        {"a NOP first", Record(0, 0, {0x00, 0x00, 0x09, 0xC0}) + "\r\n:00000001FF\r\n", "0x0000"},
        {"an RCALL first", Record(0, 0, {0x09, 0xD0}) + "\r\n:00000001FF\r\n", "0xD009"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Write("prog.hex", row.content);
        const CliRun run = Bench({"upload", "prog.hex"});
        EXPECT_EQ(run.code, kExitFile);
        EXPECT_NE(run.err.find(std::string("The program's first word is ") + row.word + ", no RJMP"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(chip.bytes.empty());
        EXPECT_EQ(chip.runs, 0);
    }
}

// The kit's own bootloader installed (from the examples), RES open: what
// calibrate and upload talk to.
void BootloaderInstalled(VirtualBoard& b)
{
    ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/bootloader/VTQT417.hex", nullptr).ok);
    ChipMemory& m = b.GetChip().Memory();
    std::copy(FlashImage, FlashImage + 1024, m.flash.begin());
    m.fuseLow = 0x79;
    m.fuseHigh = 0xEB;
    b.SetResetJumper(ResetJumper::Open);
}

// The real bootloader on the virtual chip: the calibration succeeds only
// when it greets afterwards; held in reset it is said, in either language.
TEST_F(KorvatestCliTest, CalibrateIsConfirmedByTheBootloadersGreeting)
{
    const struct {
        const char* lang;
        ResetJumper jumper;
        int code;
        const char* said;
    } rows[] = {
        {"C.UTF-8", ResetJumper::Open, kExitOk, ""},
        {"C.UTF-8", ResetJumper::Gnd, kExitNoAnswer,
         "korvatest: The calibration stream was sent, but no bootloader greeted afterwards (no 0x69 when it was "
         "entered): the chip did not run, so the oscillator is not calibrated. Most likely the jumper is on RES at "
         "GND"},
        {"de_DE.UTF-8", ResetJumper::Gnd, kExitNoAnswer,
         "korvatest: Die Kalibrierfolge wurde gesendet, aber danach meldete sich kein Bootloader"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.lang) + (r.jumper == ResetJumper::Gnd ? " gnd" : " open"));
        const RowScope<CliBoard> fresh(*this);
        SpeakLanguage(nullptr, nullptr, nullptr, r.lang);
        BootloaderInstalled(*board);
        board->SetResetJumper(r.jumper);
        const CliRun run = Bench({"calibrate"});
        UseTestEnvironment();
        board->CatchUp();
        EXPECT_EQ(run.code, r.code) << run.err;
        EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
        EXPECT_EQ(board->GetChip().Memory().eeprom[63], r.code == kExitOk ? 0x4A : 0xFF);
        if (r.code != kExitOk) {
            EXPECT_EQ(run.out, "");
        }
    }
}

// KORVANO_BOARD_UNPLUG_MS / _SILENT_MS at every point of every action: the
// run fails with exit 8 or 6 and a message, never reports success.
TEST_F(KorvatestCliTest, FaultsFromOutsideAtAnyPointFailTheRun)
{
    std::filesystem::copy_file(KORVA_EXAMPLES_DIR "/bootloader/VTQT417.hex", "VTQT417.hex");
    std::filesystem::copy_file(KORVA_EXAMPLES_DIR "/blink/blink.hex", "blink.hex");
    const SweepAction actions[] = {
        {"install", {"install"}, nullptr},
        // The stream has no answer, but the bootloader's greeting afterwards does.
        {"calibrate", {"calibrate"}, BootloaderInstalled},
        {"upload", {"upload", "blink.hex"}, BootloaderInstalled},
    };
    for (const SweepAction& a : actions) {
        SweepFaults(*this, &KorvatestCli, "korvatest", a, SweepFault::Unplug);
        if (a.silentDetectable) SweepFaults(*this, &KorvatestCli, "korvatest", a, SweepFault::Silent);
    }
}

}  // namespace
