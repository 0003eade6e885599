// One way to every file the tools and the virtual board touch beside the
// board's state file: small reads that never block and never follow a final
// link, logs opened for appending that are never a link, FIFO or device, and
// whole replacements (replace_file.h). One implementation per platform.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// What a name the file layer refuses to open is, when it is no regular
// file: each kind's words in English and German, for every caller.
enum class NotRegular { No, Link, Folder, Fifo, Device, Other };
const char* NotRegularWords(NotRegular kind, bool german);

struct FileError {
    std::string text;     // "PATH: reason" in the system's words
    std::string reason;   // the reason alone
    int code = 0;         // errno; on Windows the GetLastError() value
    bool missing = false; // nothing is at the path
    bool denied = false;  // the system does not allow it (rights, a read-only disk)
    NotRegular kind = NotRegular::No;  // refused for what it is
};

// The errno value of a failure where the system gives one (POSIX); 0 on
// Windows, whose code is no errno (the text gives its words).
int FileErrno(const FileError& error);

// Reads a whole regular file of at most maxBytes bytes. It is opened without
// following a final link and without blocking: a link, FIFO, device or
// folder is refused, and so is a larger file.
bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, FileError& error);

// A log opened for appending: an existing regular file or a new one, never a
// link, FIFO or device. Writes are buffered; Close (or the end) flushes.
class AppendLog {
public:
    AppendLog() = default;
    ~AppendLog();
    AppendLog(const AppendLog&) = delete;
    AppendLog& operator=(const AppendLog&) = delete;

    bool Open(const std::string& path, FileError& error);
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const char* data, std::size_t size);
    void Flush();
    void Close();
    // A write or flush since Open failed (errno tells why).
    bool Failed() const { return file_ && std::ferror(file_) != 0; }

private:
    std::FILE* file_ = nullptr;
};

// An exclusive lock on a file, taken without waiting and held while the
// object lives or until Unlock: flock on POSIX systems, LockFileEx on
// Windows. The file is opened as ReadSmallFile opens one (never a link,
// FIFO or device); with create it is made when missing and opened for
// writing, else it is only read.
class FileLock {
public:
    enum class Result { Locked, InUse, Failed };
    FileLock() = default;
    ~FileLock() { Unlock(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    Result Lock(const std::string& path, bool create, FileError& error);
    void Unlock();
    bool Held() const { return handle_ != -1; }

private:
    long long handle_ = -1;  // the descriptor, or the Windows handle
};

// True when both names lead to the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Removes what a killed replacement of path left beside it.
void RemoveLeftoverTemps(const std::string& path);

// The first bytes (at most maxBytes) of a regular file of any size, opened
// as ReadSmallFile opens it: for a file of which only the start matters.
bool ReadFileStart(const std::string& path, std::size_t maxBytes, std::string& text, FileError& error);

// The running program's own file (its data folder lies beside or below
// it); "" when the system does not say.
std::string ProgramFile();
