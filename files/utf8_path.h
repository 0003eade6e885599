// The tools keep every name as UTF-8 text (on Windows from the wide
// command line and the wide calls). std::filesystem takes a narrow name in
// another encoding on Windows (mingw's run time reads each byte as one
// character): names go into a path only through PathOf. A path's string()
// is UTF-8 on both systems.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A path's name as UTF-8 text, from its u8string (whatever the code page).
inline std::string Utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
