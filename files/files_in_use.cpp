/*
 * Keeps one list for the whole program, to which each FileInUse adds its path and from which it
 * takes it away again, while FileInUseAt searches it by name and by file identity.
 */
#include "files/files_in_use.h"

#include "files/file_layer.h"
#include "files/utf8_path.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

std::vector<std::string>& InUse()
{
    static std::vector<std::string> files;
    return files;
}

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(PathOf(path), ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

FileInUse::FileInUse(std::string path) : path_(std::move(path))
{
    InUse().push_back(path_);
}

FileInUse::~FileInUse()
{
    auto& files = InUse();
    const auto it = std::find(files.rbegin(), files.rend(), path_);
    // Removes one entry only, the newest equal one, so a path noted twice stays in use until both
    // objects end. next(it).base() is the forward iterator to the element it points at.
    if (it != files.rend()) files.erase(std::next(it).base());
}

bool SameFileOrName(const std::string& a, const std::string& b)
{
    return Absolute(a) == Absolute(b) || SameFile(a, b);
}

std::string FileInUseAt(const std::string& path)
{
    for (const std::string& f : InUse())
        if (!f.empty() && SameFileOrName(path, f)) return f;
    return "";
}
