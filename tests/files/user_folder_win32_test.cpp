// The user's folders on Windows: %APPDATA%\korvano for settings,
// %LOCALAPPDATA%\korvano for the shared chip; made when missing; a variable
// that is unset or not a full path gives no folder.
#include "files/user_folder.h"

#include "tests/support/temp_workdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

TEST(UserFolder, AppDataAndLocalAppData)
{
    TempWorkDir work;
    const std::string dir = work.Path().string();
    const std::string oldConfig = std::getenv("APPDATA"), oldState = std::getenv("LOCALAPPDATA");
    setenv("APPDATA", (dir + "\\Roaming").c_str(), 1);
    setenv("LOCALAPPDATA", (dir + "\\Local\\").c_str(), 1);
    std::string error;
    EXPECT_EQ(UserFile(UserFolderKind::Config, "x", error), dir + "\\Roaming\\korvano\\x") << error;
    EXPECT_TRUE(std::filesystem::is_directory(dir + "\\Roaming\\korvano"));
    EXPECT_EQ(UserFile(UserFolderKind::State, "virtual-chip", error), dir + "\\Local\\korvano\\virtual-chip");
    EXPECT_TRUE(std::filesystem::is_directory(dir + "\\Local\\korvano"));

    for (const char* value : {"", "Local", "korvano\\state"}) {
        SCOPED_TRACE(value);
        if (*value)
            setenv("LOCALAPPDATA", value, 1);
        else
            unsetenv("LOCALAPPDATA");
        error.clear();
        EXPECT_EQ(UserFile(UserFolderKind::State, "x", error), "");
        EXPECT_EQ(error, "LOCALAPPDATA is not set to a full path");
    }
    // A file where the folder belongs.
    std::ofstream(dir + "\\korvano") << "x";
    setenv("LOCALAPPDATA", dir.c_str(), 1);
    EXPECT_EQ(UserFile(UserFolderKind::State, "x", error), "");
    EXPECT_EQ(error, dir + "\\korvano: not a folder");

    setenv("APPDATA", oldConfig.c_str(), 1);
    setenv("LOCALAPPDATA", oldState.c_str(), 1);
}

}  // namespace
