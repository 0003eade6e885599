#include "frame/tool_settings.h"

#include "files/file_layer.h"
#include "files/replace_file.h"
#include "files/user_folder.h"

#include <sstream>

namespace {

// A settings file larger than this is not one of ours.
constexpr std::size_t kMaxBytes = 64 * 1024;

std::string SettingsFile(const std::string& tool)
{
    std::string error;
    return UserFile(UserFolderKind::Config, tool + ".ini", error);
}

std::string ReadAll(const std::string& path)
{
    std::string text;
    FileError error;
    return path.empty() || !ReadSmallFile(path, kMaxBytes, text, error) ? std::string() : text;
}

// The line's key, "" for a line without '='.
std::string KeyOf(const std::string& line)
{
    const std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

}  // namespace

std::string ReadToolSetting(const std::string& tool, const std::string& key)
{
    std::istringstream lines(ReadAll(SettingsFile(tool)));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (KeyOf(line) == key) return line.substr(key.size() + 1);
    }
    return {};
}

bool WriteToolSetting(const std::string& tool, const std::string& key, const std::string& value)
{
    if (value.find_first_of("\r\n") != std::string::npos || key.empty() || key.find('=') != std::string::npos)
        return false;
    const std::string path = SettingsFile(tool);
    if (path.empty()) return false;
    std::istringstream lines(ReadAll(path));
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && KeyOf(line) != key) text += line + "\n";
    }
    text += key + "=" + value + "\n";
    std::string error;
    return ReplaceFile(path, text, FileReplace::Always, error);
}
