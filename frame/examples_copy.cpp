#include "frame/examples_copy.h"

#include "files/utf8_path.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

ExamplesCopyResult CopyExamples(const std::string& from, const std::string& to)
{
    ExamplesCopyResult result;
    const fs::path source = PathOf(from);
    const fs::path target = PathOf(to);
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        result.error = from + ": " + (ec ? ec.message() : std::string("not a folder"));
        return result;
    }
    const auto makeFolder = [&](const fs::path& folder) {
        if (fs::is_symlink(fs::symlink_status(folder, ec))) return false;
        if (fs::create_directories(folder, ec) || fs::is_directory(fs::symlink_status(folder, ec))) return true;
        result.error = Utf8FromPath(folder) + ": " + (ec ? ec.message() : std::string("not a folder"));
        return false;
    };
    if (!makeFolder(target)) {
        if (result.error.empty()) result.error = to + ": a link, not a folder";
        return result;
    }
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        const fs::path place = target / fs::relative(it->path(), source, ec);
        if (ec) break;
        if (fs::is_directory(status)) {
            if (!makeFolder(place)) {
                if (!result.error.empty()) return result;
                it.disable_recursion_pending();  // a link in the learner's folder: left alone
            }
            continue;
        }
        if (!fs::is_regular_file(status)) continue;
        // Whatever is at the name already, a file or a link, stays.
        if (fs::exists(fs::symlink_status(place, ec))) {
            ++result.kept;
            continue;
        }
        if (!fs::copy_file(it->path(), place, fs::copy_options::skip_existing, ec)) {
            result.error = Utf8FromPath(place) + ": " + (ec ? ec.message() : std::string("not copied"));
            return result;
        }
        // Writable for the learner, whatever the installed file's mode.
        fs::permissions(place, fs::perms::owner_write, fs::perm_options::add, ec);
        ec.clear();
        ++result.copied;
    }
    if (ec) {
        result.error = from + ": " + ec.message();
        return result;
    }
    result.ok = true;
    return result;
}
