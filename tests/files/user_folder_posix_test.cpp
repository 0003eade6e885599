// The user's folders on Linux: XDG first, else below HOME; a relative XDG
// value is ignored; the folder is made.
#include "files/user_folder.h"

#include "tests/support/temp_workdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Sets the environment variables row by row and checks which path UserFile builds from them and
// that its folder was made, then the two ways it can fail. The environment belongs to the whole
// process, so the test puts it back at the end.
TEST(UserFolder, XdgFirstElseHome)
{
    TempWorkDir work;
    const std::string dir = work.Path().string();
    const std::string oldConfig = std::getenv("XDG_CONFIG_HOME"), oldState = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may invalidate getenv's pointer; afterwards home is only tested
    // for null.
    const std::string oldHome = home ? home : "";
    setenv("HOME", (dir + "/home").c_str(), 1);
    // The value "/" is a marker for this test's own xdg folder, and file then holds only the
    // path's tail.
    const struct {
        UserFolderKind kind;
        const char* variable;
        const char* value;  // nullptr: unset
        std::string file;
    } rows[] = {
        {UserFolderKind::State, "XDG_STATE_HOME", "/", "/korvano/x"},
        {UserFolderKind::State, "XDG_STATE_HOME", "state", dir + "/home/.local/state/korvano/x"},
        {UserFolderKind::State, "XDG_STATE_HOME", nullptr, dir + "/home/.local/state/korvano/x"},
        {UserFolderKind::Config, "XDG_CONFIG_HOME", "relative", dir + "/home/.config/korvano/x"},
        {UserFolderKind::Config, "XDG_CONFIG_HOME", nullptr, dir + "/home/.config/korvano/x"},
    };
    for (const auto& r : rows) {
        const std::string value = r.value ? r.value : "";
        SCOPED_TRACE(std::string(r.variable) + "=" + (r.value ? value : "(unset)"));
        if (!r.value)
            unsetenv(r.variable);
        else if (value == "/")  // a folder of this test
            setenv(r.variable, (dir + "/xdg").c_str(), 1);
        else
            setenv(r.variable, r.value, 1);
        // For the marker row this gives dir + "/xdg" + "/korvano/x"; the other rows already hold
        // the full path.
        const std::string want = value == "/" ? dir + "/xdg" + r.file : r.file;
        std::string error;
        EXPECT_EQ(UserFile(r.kind, "x", error), want);
        // Only the folder is checked, not the file x.
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(want).parent_path()));
    }
    unsetenv("HOME");
    unsetenv("XDG_STATE_HOME");
    std::string error;
    EXPECT_EQ(UserFile(UserFolderKind::State, "x", error), "");
    EXPECT_EQ(error, "neither XDG_STATE_HOME nor HOME is set");
    // A file where the folder belongs.
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
    // A regular file now has the folder's name, so the folder cannot be made.
    std::ofstream(dir + "/korvano") << "x";
    EXPECT_EQ(UserFile(UserFolderKind::State, "x", error), "");
    EXPECT_NE(error.find(dir + "/korvano: "), std::string::npos) << error;

    setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    setenv("XDG_STATE_HOME", oldState.c_str(), 1);
    if (home) setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
