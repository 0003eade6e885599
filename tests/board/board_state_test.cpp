// The chip kept in a state file between runs.
#include "board_fixture.h"
#include "board/state_file.h"
#include "files/files_in_use.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

using StateTest = StateFolderTest;

}  // namespace

TEST_F(StateTest, ChipSurvivesInTheFile)
{
    std::string error;
    ASSERT_TRUE(board->UseStateFile(path, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing changed yet
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    Erase();
    Send(0x40, 0x00, 0x03, 0x12);
    Send(0x4C, 0x00, 0x20, 0x00);  // page 2
    Delay(10);
    IspWriteFuses(0xEB, 0x79, false);
    Send(0xC0, 0x00, 0x07, 0x99);
    Delay(10);
    const ChipMemory written = board->GetChip().Memory();
    EXPECT_EQ(written.flash[64 + 6], 0x12);

    VirtualBoard later(clock);
    ASSERT_TRUE(later.UseStateFile(path, error)) << error;
    EXPECT_TRUE(later.GetChip().Memory() == written);
    EXPECT_EQ(ReadFile(path), FormatState(written));
}

TEST_F(StateTest, DamagedOrForeignFileIsRefusedAndKept)
{
    const std::string good = FormatState(ChipMemory());
    ChipMemory other;
    other.signature = {0x1E, 0x95, 0x0F};
    const std::string foreign = FormatState(other);
    std::string digit = good;
    digit[digit.find("flash\n") + 6] = '7';
    struct Case {
        const char* name;
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"empty", "", "not a board state file"},
        {"other file", "[COM]\nCOM1\n", "not a board state file"},
        {"cut short", good.substr(0, good.size() / 2), "damaged (wrong number of lines)"},
        {"changed digit", digit, "damaged (check sum)"},
        {"bad hex", std::string(good).replace(good.find("eeprom\n") + 7, 2, "G1"), "damaged (line 40)"},
        {"other chip", foreign, "not an ATtiny13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.text);
        VirtualBoard refused(clock);
        std::string error;
        EXPECT_FALSE(refused.UseStateFile(path, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        ComScope onRefused;
        onRefused.UseVirtualOpener(BoardOpener(refused));
        EXPECT_EQ(OpenCom("COM2:9600,N,8,1"), 0);
        EXPECT_EQ(ComLastError(), error);
        EXPECT_EQ(ReadFile(path), c.text);
        CloseCom();
    }
}

TEST_F(StateTest, EnvironmentConfiguresTheBoard)
{
    WriteFile(path, "junk\n");
    const std::string tracePath = (dir / "trace.txt").string();
    setenv("KORVANO_BOARD_STATE", path.c_str(), 1);
    setenv("KORVANO_BOARD_TRACE", tracePath.c_str(), 1);
    setenv("KORVANO_BOARD_RESET", "open", 1);
    VirtualBoard configured(clock);
    ConfigureFromEnvironment(configured);
    EXPECT_EQ(configured.GetResetJumper(), ResetJumper::Open);
    OpenError error;
    EXPECT_EQ(BoardOpener(configured)("virtual", error), nullptr);
    EXPECT_NE(error.text.find("not a board state file"), std::string::npos) << error.text;
    configured.GetTrace().Flush();
    EXPECT_NE(ReadFile(tracePath).find("0.000 note RES open"), std::string::npos);

    setenv("KORVANO_BOARD_RESET", "half", 1);
    setenv("KORVANO_BOARD_STATE", "", 1);  // the test environment's own chip again
    unsetenv("KORVANO_BOARD_TRACE");
    VirtualBoard wrong(clock);
    ConfigureFromEnvironment(wrong);
    EXPECT_EQ(BoardOpener(wrong)("virtual", error), nullptr);
    EXPECT_EQ(error.text, "KORVANO_BOARD_RESET=half: use gnd or open");
    unsetenv("KORVANO_BOARD_RESET");
}

// The reset jumper stays where it was, as a real one does when the PC
// restarts: kept in the state file ("jumper open"; RES at GND adds no line,
// so such a file is as older tools wrote it), taken by the next board and by
// a board whose port opens after another program moved it; the variable
// moves it. A board that another program holds is never written.
TEST_F(StateTest, TheJumperStaysWhereItWas)
{
    const auto later = [&](const char* reset) {
        setenv("KORVANO_BOARD_STATE", path.c_str(), 1);
        if (reset)
            setenv("KORVANO_BOARD_RESET", reset, 1);
        else
            unsetenv("KORVANO_BOARD_RESET");
        auto b = std::make_unique<VirtualBoard>(clock);
        ConfigureFromEnvironment(*b);
        setenv("KORVANO_BOARD_STATE", "", 1);
        unsetenv("KORVANO_BOARD_RESET");
        return b;
    };
    WriteFile(path, FormatState(ChipMemory()));   // a file of before: no jumper line
    EXPECT_EQ(later(nullptr)->GetResetJumper(), ResetJumper::Gnd);

    later(nullptr)->SetResetJumper(ResetJumper::Open);   // moved in the window, tool closed
    EXPECT_EQ(ReadFile(path), FormatState(ChipMemory(), true));
    EXPECT_NE(ReadFile(path).find("\njumper open\ncheck "), std::string::npos);
    EXPECT_EQ(later(nullptr)->GetResetJumper(), ResetJumper::Open);   // the next start
    EXPECT_EQ(later("gnd")->GetResetJumper(), ResetJumper::Gnd);      // the variable moves it...
    EXPECT_EQ(ReadFile(path), FormatState(ChipMemory()));            // ...and it stays there
    EXPECT_EQ(later(nullptr)->GetResetJumper(), ResetJumper::Gnd);

    // Another program holds the board: this one's jumper is not kept, and a
    // board that opens after the other one moved it finds it moved.
    std::unique_ptr<VirtualBoard> holder = later(nullptr);
    std::string error;
    const int port = holder->Attach(error);
    ASSERT_NE(port, 0) << error;
    std::unique_ptr<VirtualBoard> waiting = later(nullptr);
    {
        std::unique_ptr<VirtualBoard> bystander = later(nullptr);
        bystander->SetResetJumper(ResetJumper::Open);
        EXPECT_TRUE(bystander->HeldElsewhere());
        EXPECT_EQ(ReadFile(path), FormatState(ChipMemory()));
    }
    holder->GetChip().Memory().flash[3] = 0x5A;
    holder->SetResetJumper(ResetJumper::Open);
    holder->Detach(port);
    ASSERT_EQ(waiting->GetResetJumper(), ResetJumper::Gnd);
    ASSERT_NE(waiting->Attach(error), 0) << error;
    EXPECT_EQ(waiting->GetResetJumper(), ResetJumper::Open);
    EXPECT_EQ(waiting->GetChip().Memory().flash[3], 0x5A);

    // Moved while no port is open here: the file keeps the chip another
    // program wrote meanwhile, with the jumper where it is now.
    VirtualBoard idle(clock);
    ASSERT_TRUE(idle.UseStateFile(path, error)) << error;
    waiting->GetChip().Memory().flash[4] = 0xA5;
    waiting->GetChip().onChange();
    waiting.reset();
    idle.SetResetJumper(ResetJumper::Gnd);
    ChipMemory kept;
    bool open = true;
    ASSERT_EQ(LoadState(path, kept, error, &open), StateLoad::Loaded) << error;
    EXPECT_FALSE(open);
    EXPECT_EQ(kept.flash[3], 0x5A);
    EXPECT_EQ(kept.flash[4], 0xA5);
}

// The jumper's line only in its place and only as "jumper open".
TEST_F(StateTest, AJumperLineElsewhereIsDamage)
{
    const std::string good = FormatState(ChipMemory(), true);
    const std::string plain = FormatState(ChipMemory());
    const std::string body = plain.substr(0, plain.rfind("check "));
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"jumper half", body + "jumper half\n" + good.substr(good.rfind("check "))},
        {"after the check", plain + "jumper open\n"},
        {"before the flash", [&] {
             std::string t = good;
             t.erase(t.find("jumper open\n"), 12);
             return t.insert(t.find("flash\n"), "jumper open\n");
         }()},
        {"twice", body + "jumper open\njumper open\n" + good.substr(good.rfind("check "))},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ChipMemory m;
        std::string why;
        EXPECT_EQ(ParseState(r.text, m, why), StateLoad::Refused);
        EXPECT_EQ(why.rfind("damaged", 0), 0u) << why;
    }
    ChipMemory m;
    std::string why;
    bool open = false;
    EXPECT_EQ(ParseState(good, m, why, &open), StateLoad::Loaded) << why;
    EXPECT_TRUE(open);
}

// Only a regular file (or none) is the state file: a link, a FIFO, a device
// or a folder is refused at once (no waiting on a FIFO) and left alone.
TEST_F(StateTest, OnlyARegularFileIsTheStateFile)
{
    const std::string target = (dir / "elsewhere.txt").string();
    WriteFile(target, FormatState(ChipMemory()));
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
    };
    const Case cases[] = {
        {"link to a good file", [&] { std::filesystem::create_symlink(target, path); }, "a link, not a regular file; left unchanged"},
        {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); }, "a link, not a regular file"},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "a FIFO, not a regular file"},
        {"folder", [&] { std::filesystem::create_directory(path); }, "a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        c.make();
        VirtualBoard refused(clock);
        std::string error;
        EXPECT_FALSE(refused.UseStateFile(path, error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        OpenError openError;
        EXPECT_EQ(BoardOpener(refused)("virtual", openError), nullptr);
    }
    EXPECT_EQ(ReadFile(target), FormatState(ChipMemory()));
}

// A save writes a new file beside the state file and renames it: a link
// planted under any fixed temporary name is never followed, nothing is
// left behind, and the permissions of the old file stay.
TEST_F(StateTest, SaveGoesThroughAFreshFileAndARename)
{
    const std::string victim = (dir / "victim.txt").string();
    WriteFile(victim, "precious");
    std::filesystem::create_symlink(victim, path + ".new");
    std::filesystem::create_symlink(victim, path + ".tmp");
    WriteFile(path, FormatState(ChipMemory()));
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    std::string error;
    ASSERT_TRUE(board->UseStateFile(path, error)) << error;
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    Erase();
    IspWriteFuses(0xEB, 0x79, false);
    Delay(10);
    EXPECT_FALSE(ComFault());
    EXPECT_EQ(ReadFile(victim), "precious");
    ChipMemory saved;
    ASSERT_EQ(LoadState(path, saved, error), StateLoad::Loaded) << error;
    EXPECT_EQ(saved.fuseHigh, 0xEB);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"chip.txt", "chip.txt.lock", "chip.txt.new", "chip.txt.tmp",
                                               "victim.txt"}));
}

// A change the file cannot keep fails the port operation that made it, with
// the reason, instead of a trace line alone.
TEST_F(StateTest, AFailedSaveFailsThePortOperation)
{
    const std::filesystem::path folder = dir / "gone";
    std::filesystem::create_directories(folder);
    const std::string inside = (folder / "chip.txt").string();
    std::string error;
    ASSERT_TRUE(board->UseStateFile(inside, error)) << error;
    std::filesystem::remove_all(folder);  // the folder vanishes while the port is open
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    EXPECT_FALSE(ComFault());
    Erase();
    SetRts(0);
    EXPECT_TRUE(ComFault());
    EXPECT_NE(ComFaultReason().find("board state file not saved: " + folder.string()), std::string::npos)
        << ComFaultReason();
    EXPECT_NE(Faults().find("state not saved"), std::string::npos);
}

// One user at a time: while a port is open on a board kept in a file, a
// second board on the same file cannot open ("in use"); once the first
// port closes, the second opens and finds the chip as the first left it.
TEST_F(StateTest, OnePortAtATimePerStateFile)
{
    std::string error;
    ASSERT_TRUE(board->UseStateFile(path, error)) << error;   // attached: locked now
    VirtualBoard second(clock);
    ASSERT_TRUE(second.UseStateFile(path, error)) << error;
    EXPECT_EQ(second.Attach(error), 0);
    EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;

    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    IspWriteFuses(0xEB, 0x79, false);
    Delay(10);
    CloseCom();
    const int port = second.Attach(error);
    ASSERT_NE(port, 0) << error;
    EXPECT_EQ(second.GetChip().Memory().fuseHigh, 0xEB);   // loaded again on opening
    EXPECT_EQ(board->Attach(error), 0);
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    second.Detach(port);
    EXPECT_NE(board->Attach(error), 0) << error;
}

// The faults from outside as the environment sets them, counted from each
// opening of a port; a bad value names its variable.
TEST_F(StateTest, FaultsFromOutsideFromTheEnvironment)
{
    setenv("KORVANO_BOARD_UNPLUG_MS", "250", 1);
    setenv("KORVANO_BOARD_SILENT_MS", "12.5", 1);
    VirtualBoard faulty(clock);
    ConfigureFromEnvironment(faulty);
    {
        ComScope onFaulty;
        onFaulty.UseVirtualOpener(BoardOpener(faulty));
        CloseCom();
        const double opened = clock.NowMs();
        ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1) << ComLastError();
        EXPECT_FALSE(faulty.Silent(faulty.Now() + MsToNs(12.4)));
        EXPECT_TRUE(faulty.Silent(faulty.Now() + MsToNs(12.5)));
        ClearComFault();
        Delay(249.9);
        SetRts(1);
        EXPECT_FALSE(ComFault());
        Delay(0.2);
        SetRts(0);
        EXPECT_TRUE(ComFault());
        EXPECT_EQ(ComFaultReason(), "virtual board: unplugged");
        EXPECT_NEAR(clock.NowMs() - opened, 250.1, 1e-6);
        CloseCom();
    }

    for (const char* bad : {"-1", "1e3", "inf", " 5", "", "12.5.1", "2000000000"}) {
        SCOPED_TRACE(bad);
        setenv("KORVANO_BOARD_SILENT_MS", bad, 1);
        VirtualBoard refused(clock);
        ConfigureFromEnvironment(refused);
        OpenError error;
        const bool empty = *bad == '\0';
        EXPECT_EQ(BoardOpener(refused)("virtual", error) == nullptr, !empty) << error.text;
        if (!empty) {
            EXPECT_EQ(error.text.rfind("KORVANO_BOARD_SILENT_MS=", 0), 0u) << error.text;
        }
    }
    unsetenv("KORVANO_BOARD_UNPLUG_MS");
    unsetenv("KORVANO_BOARD_SILENT_MS");
}

// A trace file that cannot be written is reported once, on standard error
// and as a fault; the board goes on. (A file size limit makes the write
// fail: a device such as /dev/full is not opened as a trace at all.)
TEST_F(StateTest, ATraceFileThatCannotBeWrittenIsReportedOnce)
{
    const std::string trace = (dir / "trace.txt").string();
    WriteFile(trace, std::string(8191, '.') + "\n");   // above what standard error gets
    std::string error;
    ASSERT_TRUE(board->TraceTo(trace, error)) << error;
    board->GetTrace().Flush();
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = std::filesystem::file_size(trace);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    PowerUp();
    const int echo = Enable();
    board->GetTrace().Flush();
    const std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(echo, 0x53);
    const std::string line = "virtual board: trace file " + trace + " cannot be written: " +
                             std::strerror(EFBIG) + "; it is no longer written\n";
    EXPECT_EQ(err, line);
    EXPECT_NE(Faults().find("cannot be written"), std::string::npos);
    EXPECT_FALSE(ComFault());
}

// The trace file named in the environment is opened when a port opens, not
// before; it is appended to, and refused (the port does not open, nothing
// is touched) when it is the state file, a file the action uses, a link, a
// FIFO (which would block) or a device.
TEST_F(StateTest, TheTraceFileIsOpenedWithThePortAndNeverHarmsAFile)
{
    const std::string hex = (dir / "blink.hex").string();
    const std::string kept = ":00000001FF\n";
    WriteFile(hex, kept);
    WriteFile((dir / "target.txt").string(), "kept\n");
    std::filesystem::create_symlink(dir / "target.txt", dir / "link.txt");
    ASSERT_EQ(mkfifo((dir / "fifo").string().c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string trace;
        const char* why;
    } cases[] = {
        {"state file", path, "is the board state file itself"},
        {"state file by another name", (dir / "." / "chip.txt").string(), "is the board state file itself"},
        {"the action's file", hex, "is the file this action reads or writes"},
        {"link", (dir / "link.txt").string(), "a link, not a regular file"},
        {"fifo", (dir / "fifo").string(), "a FIFO, not a regular file"},
        {"device", "/dev/null", "a device, not a regular file"},
    };
    setenv("KORVANO_BOARD_STATE", path.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadFile(path);
        setenv("KORVANO_BOARD_TRACE", c.trace.c_str(), 1);
        VirtualBoard configured(clock);
        ConfigureFromEnvironment(configured);
        const FileInUse action(hex);
        OpenError error;
        EXPECT_EQ(BoardOpener(configured)("virtual", error), nullptr);
        EXPECT_NE(error.text.find(c.why), std::string::npos) << error.text;
        EXPECT_EQ(ReadFile(hex), kept);
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(ReadFile((dir / "target.txt").string()), "kept\n");
    }

    const std::string trace = (dir / "trace.txt").string();
    WriteFile(trace, "earlier run\n");
    setenv("KORVANO_BOARD_TRACE", trace.c_str(), 1);
    {
        VirtualBoard configured(clock);
        ConfigureFromEnvironment(configured);
        EXPECT_EQ(ReadFile(trace), "earlier run\n");   // no port yet: untouched
        OpenError error;
        auto port = BoardOpener(configured)("virtual", error);
        ASSERT_NE(port, nullptr) << error.text;
    }
    const std::string text = ReadFile(trace);
    EXPECT_EQ(text.rfind("earlier run\n", 0), 0u) << text;
    EXPECT_NE(text.find(" note port opened\n"), std::string::npos) << text;
    unsetenv("KORVANO_BOARD_TRACE");
    unsetenv("KORVANO_BOARD_STATE");
}
