#include "frame/port_setting.h"
#include "serial/serial_line.h"
#include "tests/support/recording_port.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Each test runs in a fresh working directory of its own.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("korvano-settings-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override
    {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    static void WriteIni(const std::string& content)
    {
        std::ofstream(kSettingsFile, std::ios::binary) << content;
    }
    static std::string ReadIni()
    {
        std::ifstream in(kSettingsFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path old, dir;
};

TEST_F(Settings, StartAndCloseOverSettingsFiles)
{
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file
        bool portMissing;                  // the named port cannot be opened
        int checked;                       // entry with the check mark after start
        std::string written;               // what closing writes
    };
    const Case cases[] = {
        {"no file", std::nullopt, false, 1, "COM1\r\n"},
        {"COM7", "COM7\r\n", false, 7, "COM7\r\n"},
        {"COM10", "COM10\r\n", false, 1, "COM1\r\n"},
        {"XYZ5", "XYZ5\r\n", false, 5, "COM5\r\n"},
        {"COM", "COM\r\n", false, 0, "COM0\r\n"},
        {"COMX", "COMX", false, 0, "COM0\r\n"},
        {"empty", "", false, 0, "COM0\r\n"},
        {"COM0", "COM0\r\n", false, 0, "COM0\r\n"},
        {"missing COM8", "COM8\r\n", true, 0, "COM8\r\n"},
        {"LF only", "COM3\n", false, 3, "COM3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(kSettingsFile);
        if (c.file) WriteIni(*c.file);
        FakePort port;
        port.log->failing = c.portMissing;
        ReadPortSetting();
        OpenSelectedPort(kKorvatestPort);
        EXPECT_EQ(CheckedPort(), c.checked);
        if (c.checked) {
            EXPECT_EQ(port.log->baud, 38400);
            EXPECT_EQ(port.log->readMs, 301);
            EXPECT_EQ(port.Take(), "R1 D1");
        } else {
            EXPECT_EQ(port.Take(), "");
        }
        ASSERT_TRUE(WritePortSetting());
        EXPECT_EQ(ReadIni(), c.written);
    }
}

TEST_F(Settings, ToolsDifferInModeTimeoutAndLines)
{
    FakePort port;
    PortNumber = 3;
    EXPECT_EQ(OpenSelectedPort(kKorvaispPort), 1);
    EXPECT_EQ(port.log->baud, 9600);
    EXPECT_EQ(port.log->readMs, 31);
    EXPECT_EQ(port.Take(), "R1");  // DTR stays as the open left it: off
    EXPECT_FALSE(port.log->dtr);
    EXPECT_EQ(ModeText(3, "9600"), "COM3:9600,N,8,1");
}

TEST_F(Settings, MenuChoices)
{
    FakePort port;
    PortNumber = 2;
    ASSERT_EQ(OpenSelectedPort(kKorvatestPort), 1);
    port.Take();
    // The port already open: closed, reopened, lines on again.
    EXPECT_EQ(ChoosePort(2, kKorvatestPort), 1);
    EXPECT_EQ(port.log->opens, 2);
    EXPECT_EQ(port.Take(), "R1 D1");
    EXPECT_EQ(CheckedPort(), 2);
    // A port that cannot be opened: the old one is closed, no mark, COM0.
    port.log->failing = true;
    EXPECT_EQ(ChoosePort(4, kKorvatestPort), 0);
    EXPECT_EQ(PortNumber, 0);
    EXPECT_EQ(CheckedPort(), 0);
    EXPECT_FALSE(ComOpen());
    ASSERT_TRUE(WritePortSetting());
    EXPECT_EQ(ReadIni(), "COM0\r\n");
}

TEST_F(Settings, ExitWritesTheSameBytesTwice)
{
    PortNumber = 6;
    ASSERT_TRUE(WritePortSetting());
    const std::string first = ReadIni();
    ASSERT_TRUE(WritePortSetting());
    EXPECT_EQ(ReadIni(), first);
    EXPECT_EQ(first, "COM6\r\n");
}

TEST_F(Settings, AnUnwritableFileIsReportedNotFatal)
{
    fs::create_directory(kSettingsFile);  // a directory where the file should be
    PortNumber = 2;
    EXPECT_FALSE(WritePortSetting());
    // A directory is no settings file: port 1, as when there is none.
    EXPECT_EQ(ReadPortSetting(), PortSource::NotReadable);
    EXPECT_EQ(PortNumber, 1);
}

// Only a regular settings file is read or written: a FIFO (no writer, or no
// reader) or a device never holds the start or the close up, and a file
// without a line break is read only as far as its fourth byte.
TEST_F(Settings, OnlyARegularFileAndOnlyItsFirstBytes)
{
    ASSERT_EQ(::mkfifo(kSettingsFile, 0600), 0);
    EXPECT_EQ(ReadPortSetting(), PortSource::NotReadable);
    EXPECT_EQ(PortNumber, 1);
    EXPECT_FALSE(WritePortSetting());
    fs::remove(kSettingsFile);

    fs::create_symlink("/dev/zero", kSettingsFile);
    EXPECT_EQ(ReadPortSetting(), PortSource::NotReadable);
    EXPECT_EQ(PortNumber, 1);
    fs::remove(kSettingsFile);

    EXPECT_EQ(ReadPortSetting(), PortSource::NoFile);
    WriteIni("COM7" + std::string(1 << 20, 'x'));
    EXPECT_EQ(ReadPortSetting(), PortSource::File);
    EXPECT_EQ(PortNumber, 7);
    for (const auto& [text, port] : std::vector<std::pair<std::string, int>>{
             {"COM3\r\n", 3}, {"CO\n4", 0}, {"XYZ5", 5}, {"COM", 0}, {"", 0}, {"COMX9", 0}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PortFromSettingText(text), port);
    }
}

// A settings file planted as a link (an unpacked course folder with
// Korvano.ini -> ~/.bashrc): closing replaces the link by the file and never
// writes its target; reading does not follow it.
TEST_F(Settings, APlantedLinkIsNeverWrittenThrough)
{
    std::ofstream("bashrc", std::ios::binary) << "alias ls='ls -l'\n";
    fs::create_symlink(dir / "bashrc", kSettingsFile);
    EXPECT_EQ(ReadPortSetting(), PortSource::NotReadable);
    PortNumber = 4;
    EXPECT_TRUE(WritePortSetting());
    std::ifstream in("bashrc", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "alias ls='ls -l'\n");
    EXPECT_FALSE(fs::is_symlink(kSettingsFile));
    EXPECT_EQ(ReadIni(), "COM4\r\n");
}

}  // namespace
