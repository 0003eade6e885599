// korvaisp's command line and the files around it: the board's state file,
// the read-out, standard output, Korvano.ini and names as they are printed.
#include "ispprog/cli/korvaisp_cli.h"

#include "isp/isp_read.h"
#include "tests/cli/cli_fixture.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <streambuf>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

CliRun Isp(const std::vector<std::string>& args)
{
    return RunCli(&KorvaispCli, "korvaisp", args);
}

using KorvaispFiles = CliBoard;

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A state file that cannot be saved (here: a name the folder takes, but not
// one a few characters longer, as every save's new file needs; as a folder
// the user may not write in) fails the erase: exit 8 with the reason.
TEST_F(KorvaispFiles, AStateFileThatCannotBeSavedFailsTheRun)
{
    const std::string state = dir + "/" + std::string(248, 'c');
    std::string error;
    ASSERT_TRUE(board->UseStateFile(state, error)) << error;
    const CliRun run = Isp({"erase", "--no-verify"});
    EXPECT_EQ(run.code, kExitPortFailed) << run.out << run.err;
    EXPECT_NE(run.err.find("korvaisp: the port failed while erasing: board state file not saved: "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(std::strerror(ENAMETOOLONG)), std::string::npos) << run.err;
}

// A second tool on the same board (the same state file) is told at once, in
// its language, that another program holds the port; nothing waits, nothing
// is sent, and once the other one lets go the board opens.
TEST_F(KorvaispFiles, ASecondToolOnTheSameBoardIsToldTheOtherHoldsIt)
{
    const std::string state = dir + "/chip.txt";
    std::string error;
    ASSERT_TRUE(board->UseStateFile(state, error)) << error;
    VirtualBoard other(clock);   // another program's board on the same file
    ASSERT_TRUE(other.UseStateFile(state, error)) << error;
    const int port = other.Attach(error);
    ASSERT_NE(port, 0) << error;
    const struct {
        const char* lang;
        const char* told;
    } rows[] = {
        {"C.UTF-8",
         "korvaisp: COM1 (virtual, the default: there is no Korvano.ini) is open in another program (the other "
         "tool, or a command line on the same board): nothing was sent to the board. Close the port there or "
         "wait until that program ends, then try again.\n"},
        {"de_DE.UTF-8",
         "korvaisp: COM1 (virtual, die Voreinstellung: es gibt keine Datei Korvano.ini) ist in einem anderen "
         "Programm ge\u00f6ffnet (dem anderen Werkzeug oder einer Kommandozeile am selben Board): es wurde nichts "
         "zum Board gesendet. Schlie\u00dfen Sie den Port dort oder warten Sie, bis das Programm endet, und "
         "versuchen Sie es dann noch einmal.\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.lang);
        SpeakLanguage(nullptr, nullptr, nullptr, r.lang);
        const double start = clock.NowMs();
        const CliRun run = Isp({"signature"});
        EXPECT_EQ(run.code, kExitNoPort);
        EXPECT_EQ(run.err, r.told);
        EXPECT_EQ(clock.NowMs(), start);   // at once
    }
    UseTestEnvironment();
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Isp), "");
    other.Detach(port);
    EXPECT_EQ(Isp({"signature"}).code, kExitOk);
}

// The read-out goes to a new file that is renamed at the end: a write that
// fails (here: the file size limit) keeps an existing file as it was and
// leaves nothing that would block the retry.
TEST_F(KorvaispFiles, AFailedReadOutHarmsNoFile)
{
    Write("keep.hex", "mine");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;   // the read-out is about 3 KB
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const CliRun forced = Isp({"read", "keep.hex", "--force"});
    const CliRun fresh = Isp({"read", "new.hex"});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(forced.code, kExitFile);
    EXPECT_NE(forced.err.find("keep.hex: cannot be written: " + std::string(std::strerror(EFBIG))), std::string::npos)
        << forced.err;
    EXPECT_EQ(fresh.code, kExitFile);
    EXPECT_EQ(Read("keep.hex"), "mine");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"keep.hex"});   // no half file, no temporary one

    const CliRun retry = Isp({"read", "new.hex"});
    ASSERT_EQ(retry.code, kExitOk) << retry.err;
    EXPECT_EQ(Read("new.hex"), IntelHexText(std::vector<std::uint8_t>(1024, 0xFF)));
    struct stat st {};
    ASSERT_EQ(stat("new.hex", &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);   // an ordinary new file, not the temporary's 0600
}

// An output that could not take the read-out is refused before the chip is
// read (no port opened, no time spent), --force or not: the board's state
// file and its lock, a device, /dev/stdout, a folder, a link, a folder
// that is not there or may not be written in.
TEST_F(KorvaispFiles, AnOutputThatCannotTakeTheReadOutIsRefusedFirst)
{
    std::filesystem::create_directory("folder");
    std::filesystem::create_directory("locked");
    std::filesystem::permissions("locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Write("target.hex", "mine");
    std::filesystem::create_symlink("target.hex", "link.hex");
    const std::string state = dir + "/chip.txt";
    const struct {
        std::string out;
        const char* said;
    } rows[] = {
        {state, "chip.txt is the virtual board's state file (KORVANO_BOARD_STATE); it is kept"},
        {state + ".lock", "chip.txt.lock is the lock file of the virtual board's state file; it is kept"},
        {"/dev/stdout", "/dev/stdout is no plain file (a folder, device, pipe or link); it is kept"},
        {"/dev/null", "/dev/null is no plain file"},
        {"folder", "folder is no plain file"},
        {"link.hex", "link.hex is no plain file"},
        {"missing/out.hex", "missing/out.hex: cannot be written: No such file or directory (nothing was read from "
                            "the chip)"},
        {"locked/out.hex", "locked/out.hex: cannot be written: Permission denied (nothing was read from the chip)"},
    };
    // Root writes anywhere: the locked folder's row is left out then.
    const bool lockedHolds = !std::ofstream("locked/try").good();
    std::filesystem::remove("locked/try");
    setenv("KORVANO_BOARD_STATE", state.c_str(), 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.out);
        if (row.out.rfind("locked", 0) == 0 && !lockedHolds) continue;
        for (const char* force : {"", "--force"}) {
            const double start = clock.NowMs();
            std::vector<std::string> args{"read", row.out};
            if (*force) args.push_back(force);
            const CliRun run = Isp(args);
            EXPECT_EQ(run.code, kExitFile);
            EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
            EXPECT_EQ(clock.NowMs(), start);
            EXPECT_EQ(Notes(), "");  // the port was never opened
        }
    }
    setenv("KORVANO_BOARD_STATE", "", 1);
    std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
    EXPECT_EQ(Read("target.hex"), "mine");
    EXPECT_TRUE(std::filesystem::is_symlink("link.hex"));
    EXPECT_TRUE(std::filesystem::is_empty("locked"));
    EXPECT_TRUE(std::filesystem::is_empty("folder"));
    // A good read-out leaves no probe behind.
    ASSERT_EQ(Isp({"read", "folder/out.hex"}).code, kExitOk);
    EXPECT_EQ(Names(dir + "/folder"), std::vector<std::string>{"out.hex"});
}

// A result that cannot be written to standard output is a failure.
TEST_F(KorvaispFiles, AResultStandardOutputCannotTakeIsAFailure)
{
    struct Full : std::streambuf {
        int overflow(int) override { return traits_type::eof(); }
    } full;
    std::ostream out(&full);
    std::ostringstream err;
    const char* argv[] = {"korvaisp", "signature"};
    EXPECT_EQ(KorvaispCli(2, argv, CliStreams{out, err, false}), kExitFile);
    EXPECT_NE(err.str().find("korvaisp: the result could not be written to standard output"), std::string::npos)
        << err.str();
}

// Korvano.ini is read only as far as it matters, from a regular file only,
// and the messages say where the port came from.
TEST_F(KorvaispFiles, SettingsFileReadOnlyAsFarAsItMatters)
{
    setenv("KORVANO_COM1", (dir + "/no-such-device").c_str(), 1);   // COM1 cannot open
    struct Row {
        const char* name;
        std::function<void()> make;
        int code;
        const char* from;
    };
    const Row rows[] = {
        {"missing", [] {}, kExitNoPort, "(" "%s/no-such-device, the default: there is no Korvano.ini)"},
        {"huge", [] {
             std::ofstream("Korvano.ini") << "COM5";
             std::filesystem::resize_file("Korvano.ini", 4ull << 30);   // sparse, 4 GB
         }, kExitOk, ""},
        {"no line break for long", [] { std::ofstream("Korvano.ini") << std::string(1 << 20, 'x'); }, kExitNoPort,
         "no port selected"},
        {"FIFO", [] { ASSERT_EQ(::mkfifo("Korvano.ini", 0600), 0); }, kExitNoPort,
         "the default: Korvano.ini is not a readable file"},
        {"link to /dev/zero", [] { std::filesystem::create_symlink("/dev/zero", "Korvano.ini"); }, kExitNoPort,
         "the default: Korvano.ini is not a readable file"},
        {"COM1 from the file", [] { std::ofstream("Korvano.ini") << "COM1\r\n"; }, kExitNoPort,
         "chosen by Korvano.ini"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove("Korvano.ini");
        row.make();
        const CliRun run = Isp({"signature"});
        EXPECT_EQ(run.code, row.code) << run.err;
        std::string from = row.from;
        if (const auto at = from.find("%s"); at != std::string::npos) from.replace(at, 2, dir);
        EXPECT_NE(run.err.find(from), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("chosen by Korvano.ini") != std::string::npos,
                  std::string(row.name) == "COM1 from the file")
            << run.err;
    }
    std::filesystem::remove("Korvano.ini");
}

// A HEX file that is a FIFO (whose open would wait for a writer for ever),
// a link or a device is refused at once, saying what it is in the user's
// language; the chip is not touched.
TEST_F(KorvaispFiles, AHexFileThatIsNoRegularFileIsRefusedAtOnce)
{
    Write("good.hex", IntelHexText(std::vector<std::uint8_t>(16, 0x42)));
    ASSERT_EQ(::mkfifo("fifo.hex", 0600), 0);
    const auto& flash = board->GetChip().Memory().flash;
    const std::vector<std::uint8_t> before(flash.begin(), flash.end());
    std::filesystem::create_symlink("good.hex", "link.hex");
    const struct {
        const char* file;
        const char* english;
        const char* german;
    } kinds[] = {{"fifo.hex", "a FIFO, not a regular file", "ein FIFO, keine gew\u00f6hnliche Datei"},
                 {"link.hex", "a link, not a regular file", "ein Link, keine gew\u00f6hnliche Datei"},
                 {"/dev/zero", "a device, not a regular file", "ein Ger\u00e4t, keine gew\u00f6hnliche Datei"}};
    for (const auto& kind : kinds) {
        for (const char* language : {"en", "de"}) {
            SCOPED_TRACE(std::string(kind.file) + " " + language);
            setenv("LANGUAGE", language, 1);
            const bool german = std::string(language) == "de";
            const std::string why = german ? kind.german : kind.english;
            const std::string cannot = german ? ": kann nicht ge\u00f6ffnet werden: " : ": cannot be opened: ";
            const CliRun list = Isp({"list", kind.file});
            EXPECT_EQ(list.code, kExitFile);
            EXPECT_EQ(list.err, "korvaisp: " + std::string(kind.file) + cannot + why + "\n");
            const CliRun verify = Isp({"verify", kind.file});
            EXPECT_EQ(verify.code, kExitFile);
            EXPECT_EQ(verify.err.rfind("korvaisp: " + std::string(kind.file) + cannot + why + "\n", 0), 0u) << verify.err;
            // The sequence's sentence, in the run's language.
            const CliRun program = Isp({"program", kind.file});
            EXPECT_EQ(program.code, kExitFile);
            const std::string sentence =
                german ? "korvaisp: Die Datei \"" + std::string(kind.file) + "\" kann nicht ge\u00f6ffnet werden: " + why
                       : "korvaisp: The file \"" + std::string(kind.file) + "\" cannot be opened: " + why;
            EXPECT_EQ(program.err.rfind(sentence + ".\n", 0), 0u) << program.err;
        }
    }
    UseTestEnvironment();
    EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.end()), before);
}

// A pupil's folder and file named as Windows users name them: every action
// takes them as they are written (on Windows through the wide calls), and
// read keeps an existing file of such a name.
TEST_F(KorvaispFiles, NamesWithUmlautsAreTheUsersFiles)
{
    const std::vector<std::uint8_t> data(40, 0x42);
    std::filesystem::create_directory(PathOf("J\u00fcrgen"));
    const std::string name = Write("J\u00fcrgen/\u00dcbung.hex", IntelHexText(data));
    const CliRun list = Isp({"list", name});
    EXPECT_EQ(list.code, kExitOk) << list.err;
    EXPECT_NE(list.out.find("0000  42 42 42"), std::string::npos) << list.out;
    const CliRun program = Isp({"program", name});
    EXPECT_EQ(program.code, kExitOk) << program.err;
    EXPECT_EQ(program.out, "programmed " + name + ": 2 pages (0x0000 to 0x003F)\n"
                           "verified 40 bytes of " + name + ": the flash matches\n");
    const CliRun verify = Isp({"verify", name});
    EXPECT_EQ(verify.code, kExitOk) << verify.err;
    EXPECT_EQ(verify.out, "verified 40 bytes of " + name + ": the flash matches\n");

    const CliRun kept = Isp({"read", name});
    EXPECT_EQ(kept.code, kExitFile);
    EXPECT_EQ(kept.err, "korvaisp: " + name + " exists; it is kept (use --force to replace it)\n");
    EXPECT_EQ(Read(name), IntelHexText(data));
    const std::string out = "J\u00fcrgen/ausgelesen-\u00e4\u00f6\u00fc\u00df.hex";
    const CliRun read = Isp({"read", out});
    EXPECT_EQ(read.code, kExitOk) << read.err;
    EXPECT_EQ(Read(out).rfind(":10000000" "42424242", 0), 0u) << Read(out).substr(0, 80);
}

// Names reach the terminal with their control characters escaped; "--"
// ends the options, so a file may start with '-'.
TEST_F(KorvaispFiles, NamesArePrintedEscaped)
{
    const std::string odd = "a\x1b[2J\nb\t\x7f\xc2\x9b\xff.hex";
    const std::string shown = "a\\x1B[2J\\nb\\t\\x7F\\xC2\\x9B\\xFF.hex";
    const CliRun missing = Isp({"list", odd});
    EXPECT_EQ(missing.code, kExitFile);
    EXPECT_EQ(missing.err.rfind("korvaisp: " + shown + ": cannot be opened: ", 0), 0u) << missing.err;
    EXPECT_EQ(missing.err.find('\x1b'), std::string::npos);

    Write(odd, ":10000000ZZ\r\n");
    const CliRun refused = Isp({"program", odd});
    EXPECT_EQ(refused.code, kExitFile);
    EXPECT_NE(refused.err.find("The file \"" + shown + "\" is no valid HEX file"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find('\x1b'), std::string::npos);
    EXPECT_NE(refused.err.find("\nNothing was programmed."), std::string::npos) << refused.err;

    Write("-x.hex", IntelHexText(std::vector<std::uint8_t>(16, 0x42)));
    EXPECT_EQ(Isp({"list", "-x.hex"}).code, kExitUsage);
    const CliRun dashed = Isp({"list", "--", "-x.hex"});
    EXPECT_EQ(dashed.code, kExitOk) << dashed.err;
    EXPECT_NE(dashed.out.find("0000  42 42"), std::string::npos) << dashed.out;

    EXPECT_EQ(Printable("COM1 Grüße ✓ 𝄞"), "COM1 Grüße ✓ 𝄞");
    EXPECT_EQ(Printable(std::string("\xed\xa0\x80\xe0\x80\xaf", 6)), "\\xED\\xA0\\x80\\xE0\\x80\\xAF");
}

}  // namespace
