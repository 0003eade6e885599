// The chip kept in a state file between runs.
#include "board_fixture.h"
#include "board/state_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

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

class StateTest : public BoardTest {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("korva-board-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "chip.txt").string();
        BoardTest::SetUp();
    }
    void TearDown() override
    {
        BoardTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::string path;
};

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
        SetVirtualPortOpener(BoardOpener(refused));
        EXPECT_EQ(OpenCom("COM2:9600,N,8,1"), 0);
        EXPECT_EQ(ComLastError(), error);
        EXPECT_EQ(ReadFile(path), c.text);
        CloseCom();
    }
    SetVirtualPortOpener(BoardOpener(*board));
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
    std::string error;
    EXPECT_EQ(BoardOpener(configured)("virtual", error), nullptr);
    EXPECT_NE(error.find("not a board state file"), std::string::npos) << error;
    configured.GetTrace().Flush();
    EXPECT_NE(ReadFile(tracePath).find("0.000 note RES open"), std::string::npos);

    setenv("KORVANO_BOARD_RESET", "half", 1);
    unsetenv("KORVANO_BOARD_STATE");
    unsetenv("KORVANO_BOARD_TRACE");
    VirtualBoard wrong(clock);
    ConfigureFromEnvironment(wrong);
    EXPECT_EQ(BoardOpener(wrong)("virtual", error), nullptr);
    EXPECT_EQ(error, "KORVANO_BOARD_RESET=half: use gnd or open");
    unsetenv("KORVANO_BOARD_RESET");
}
