// The files an action reads or writes, noted while it runs, so that a log
// named by the environment (the virtual board's trace) is never one of them.
#pragma once

#include <string>

// Notes path as in use until the object ends.
class FileInUse {
public:
    explicit FileInUse(std::string path);
    ~FileInUse();
    FileInUse(const FileInUse&) = delete;
    FileInUse& operator=(const FileInUse&) = delete;

private:
    std::string path_;
};

// True when both names are one file: the same name (after making it
// absolute and dropping "." and "..") or the same existing file.
bool SameFileOrName(const std::string& a, const std::string& b);

// The file in use that path names, or "" when none.
std::string FileInUseAt(const std::string& path);
