/*
 * Finds the tools' folders from environment variables: UserFile picks a base, creates the folder
 * and appends the name, while ExamplesCopyFolder only builds a path.
 */
#include "files/user_folder.h"

#include <cstdlib>
#include <filesystem>

std::string UserFile(UserFolderKind kind, const std::string& name, std::string& error)
{
    namespace fs = std::filesystem;
    const bool config = kind == UserFolderKind::Config;
    const char* variable = config ? "XDG_CONFIG_HOME" : "XDG_STATE_HOME";
    const char* xdg = std::getenv(variable);
    const char* home = std::getenv("HOME");
    fs::path folder;
    // An empty value is not absolute either, so it falls through to HOME just as a relative one
    // does.
    if (xdg && fs::path(xdg).is_absolute())
        folder = fs::path(xdg) / "korvano";
    else if (home && *home)
        folder = fs::path(home) / (config ? ".config" : ".local/state") / "korvano";
    else {
        error = std::string("neither ") + variable + " nor HOME is set";
        return "";
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // ec tells the two failures apart: set, it holds the system's reason; clear, something other
    // than a folder has the name.
    if (ec || !fs::is_directory(folder, ec)) {
        error = folder.string() + ": " + (ec ? ec.message() : "not a folder");
        return "";
    }
    return (folder / name).string();
}

std::string ExamplesCopyFolder(std::string& error)
{
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        error = "HOME is not set to a full path";
        return "";
    }
    std::string folder = home;
    if (folder.back() != '/') folder += '/';
    return folder + "korvano-Beispiele";
}
