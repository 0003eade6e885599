// The file layer on Windows: wide paths from UTF-8 names, binary files,
// regular files only.
#include "files/file_layer.h"

#include "files/win32_open.h"
#include "files/win32_text.h"

#include <fcntl.h>
#include <io.h>

// Sets each field, so an error object used before keeps nothing of an earlier failure. The code
// comes in as a parameter because later calls, such as a CloseHandle, may change what GetLastError
// returns.
void SetFileError(FileError& error, const std::string& path, DWORD code)
{
    error.reason = SystemErrorText(code);
    error.text = path + ": " + error.reason;
    error.code = static_cast<int>(code);
    error.missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    error.denied = code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT;
    error.kind = NotRegular::No;
}

// For a refusal decided here rather than by a failed system call: the code is a fixed one, and
// kind tells the caller what the name is.
void SetNotRegular(FileError& error, const std::string& path, NotRegular kind)
{
    error.reason = NotRegularWords(kind, false);
    error.text = path + ": " + error.reason;
    error.code = ERROR_BAD_FILE_TYPE;
    error.missing = error.denied = false;
    error.kind = kind;
}

// Makes the name absolute before anything is opened, so that device names show themselves by their
// prefix. On false, error is filled in and full must not be used.
bool RegularFilePath(const std::string& path, std::wstring& full, FileError& error)
{
    const std::wstring wide = WideFromUtf8(path);
    // The wide calls stop at the first NUL, so a name with one inside would open a different,
    // shorter name.
    if (wide.empty() || wide.find(L'\0') != std::wstring::npos) {
        SetFileError(error, path, ERROR_INVALID_NAME);
        return false;
    }
    // Asked with no buffer, the call returns the length with the terminating NUL; the second call
    // returns it without. For "C:\a.txt" n is 9 and m is 8, so the resize drops the NUL.
    const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        SetFileError(error, path, GetLastError());
        return false;
    }
    full.assign(n, L'\0');
    const DWORD m = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(m);
    // "COM1", "NUL", "\\.\pipe\x": the system turns device names into the
    // device namespace. They are never files.
    if (full.rfind(L"\\\\.\\", 0) == 0 || full.rfind(L"\\\\?\\GLOBALROOT", 0) == 0) {
        SetNotRegular(error, path, NotRegular::Device);
        return false;
    }
    return true;
}

// Each open for reading, locking or appending comes through here. The caller owns the returned
// handle; on INVALID_HANDLE_VALUE error is already filled in.
HANDLE OpenRegularFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                       FileError& error)
{
    std::wstring full;
    if (!RegularFilePath(path, full, error)) return INVALID_HANDLE_VALUE;
    // With FILE_FLAG_OPEN_REPARSE_POINT a final link is opened itself, not its target, so the
    // attribute check below can see and refuse it. Links among the parent folders are still
    // followed.
    HANDLE h = CreateFileW(full.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Saved first, since GetFileAttributesW may overwrite the last error.
        const DWORD code = GetLastError();
        // A folder opened as a file is "access denied": say what it is.
        const DWORD attributes = GetFileAttributesW(full.c_str());
        if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            SetNotRegular(error, path, NotRegular::Folder);
        else
            SetFileError(error, path, code);
        return h;
    }
    // The checks ask the open handle, not the name, so what was checked is what gets read or
    // written, even if the name is replaced meanwhile. If the information can't be had, info stays
    // zero and a disk file is reported as Other.
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(h);
        SetNotRegular(error, path,
                      type == FILE_TYPE_PIPE                                    ? NotRegular::Fifo
                      : type == FILE_TYPE_CHAR                                  ? NotRegular::Device
                      : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)      ? NotRegular::Folder
                      : (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)  ? NotRegular::Link
                                                                                : NotRegular::Other);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

namespace {

// Reads a regular file from its start until its end or limit bytes.
bool ReadUpTo(const std::string& path, std::size_t limit, std::string& text, FileError& error)
{
    text.clear();
    HANDLE h = OpenRegularFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_EXISTING, error);
    if (h == INVALID_HANDLE_VALUE) return false;
    text.resize(limit);
    std::size_t done = 0;
    // Reads in pieces of at most 1 MiB, which also keeps the count within a DWORD. A limit of
    // 2500000 takes 1048576, 1048576 and then 402848 bytes from a file that long; a read of 0
    // bytes is the end of the file.
    while (done < limit) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(limit - done, 1 << 20));
        if (!ReadFile(h, text.data() + done, want, &got, nullptr)) {
            // The error is taken before CloseHandle can change it; what was read so far is
            // dropped.
            SetFileError(error, path, GetLastError());
            CloseHandle(h);
            text.clear();
            return false;
        }
        if (got == 0) break;
        done += got;
    }
    CloseHandle(h);
    text.resize(done);
    return true;
}

}  // namespace

bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, FileError& error)
{
    // One byte more than allowed: a larger file, or one that grew
    // meanwhile, is refused.
    if (!ReadUpTo(path, maxBytes + 1, text, error)) return false;
    if (text.size() <= maxBytes) return true;
    text.clear();
    error.reason = "larger than " + std::to_string(maxBytes) + " bytes";
    error.text = path + ": " + error.reason;
    error.kind = NotRegular::No;
    error.code = ERROR_FILE_TOO_LARGE;
    error.missing = error.denied = false;
    return false;
}

// Unlike ReadSmallFile, a longer file is no error: the text is simply cut at maxBytes.
bool ReadFileStart(const std::string& path, std::size_t maxBytes, std::string& text, FileError& error)
{
    return ReadUpTo(path, maxBytes, text, error);
}

FileLock::Result FileLock::Lock(const std::string& path, bool create, FileError& error)
{
    // A lock already held is given up first, even when the new one then fails.
    Unlock();
    HANDLE h = OpenRegularFile(path, create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               create ? OPEN_ALWAYS : OPEN_EXISTING, error);
    if (h == INVALID_HANDLE_VALUE) return Result::Failed;
    // The zeroed OVERLAPPED gives offset 0, and both length halves at MAXDWORD stretch the lock
    // over the whole file. While it is held, Windows also refuses reads and writes of that range
    // through other handles.
    OVERLAPPED whole{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        SetFileError(error, path, code);
        // ERROR_LOCK_VIOLATION means another handle holds a lock; any other code is a real
        // failure. error is filled in for both.
        return code == ERROR_LOCK_VIOLATION ? Result::InUse : Result::Failed;
    }
    // INVALID_HANDLE_VALUE is -1, the same value that marks an object without a lock.
    handle_ = reinterpret_cast<long long>(h);
    return Result::Locked;
}

void FileLock::Unlock()
{
    if (handle_ == -1) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));  // releases the lock
    handle_ = -1;
}

AppendLog::~AppendLog() { Close(); }

bool AppendLog::Open(const std::string& path, FileError& error)
{
    // The old log is closed before the new one is tried, so after a failed Open the object has no
    // log at all.
    Close();
    // FILE_APPEND_DATA without the general write right lets the system put each write at the end
    // of the file, also when several programs append.
    HANDLE h = OpenRegularFile(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_ALWAYS, error);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Ownership moves along: on success the descriptor owns the handle, and after _fdopen the
    // stream owns the descriptor. So each failure path closes only the outermost owner, and Close
    // needs just fclose.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(h);
        SetFileError(error, path, ERROR_TOO_MANY_OPEN_FILES);
        return false;
    }
    file_ = _fdopen(fd, "ab");
    if (!file_) {
        _close(fd);
        SetFileError(error, path, ERROR_TOO_MANY_OPEN_FILES);
        return false;
    }
    return true;
}

void AppendLog::Write(const char* data, std::size_t size)
{
    if (file_) std::fwrite(data, 1, size, file_);
}

void AppendLog::Flush()
{
    if (file_) std::fflush(file_);
}

void AppendLog::Close()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool SameFile(const std::string& a, const std::string& b)
{
    const auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        std::wstring full;
        FileError ignored;
        if (!RegularFilePath(path, full, ignored)) return false;
        // Access 0 asks only for the file's information, so no read right is needed.
        // FILE_FLAG_BACKUP_SEMANTICS lets folders be opened too, and without the reparse flag
        // links are followed to their target.
        HANDLE h = CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(h, &info) != 0;
        CloseHandle(h);
        return ok;
    };
    // Volume serial number and file index together identify a file, whatever names lead to it. A
    // name that can't be opened equals nothing, not even itself.
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return identity(a, x) && identity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

void RemoveLeftoverTemps(const std::string& path)
{
    // The temporaries of ReplaceFile: ".NAME." and six characters, beside it.
    const auto slash = path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) return;
    const std::wstring pattern = WideFromUtf8(dir + "." + base + ".??????");
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // In a do-while, continue still runs FindNextFileW, so a skipped entry does not stall the
        // search.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::wstring name = found.cFileName;
        if (name.size() != WideFromUtf8("." + base + ".").size() + 6) continue;  // "?" also matches nothing
        // The search gives bare names, so the folder is put back in front. A file that can't be
        // deleted is left without a report.
        DeleteFileW((WideFromUtf8(dir) + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::string ProgramFile()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return "";
        // A name that does not fit is cut and n equals the buffer size, so only a smaller n is a
        // whole name. The buffer doubles from 260 to 520, 1040 and so on.
        if (n < name.size()) {
            name.resize(n);
            return Utf8FromWide(name);
        }
        name.resize(name.size() * 2);
    }
}


int FileErrno(const FileError&)
{
    return 0;
}
