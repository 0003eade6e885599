// Whole replacements on Windows: a new file beside the target, flushed to
// the disk, then moved over the name with write-through.
#include "files/replace_file.h"

#include "files/file_layer.h"
#include "files/win32_open.h"
#include "files/win32_text.h"

#include <algorithm>
#include <cerrno>
#include <random>

// windows.h names its own ReplaceFile (ReplaceFileW): ours is meant here.
#undef ReplaceFile

namespace {

// One generator serves the whole process: it is seeded on the first call, from random_device mixed
// with the tick count, and later calls continue its sequence. A suffix already taken costs only
// another attempt in ReplaceFile.
std::string TempSuffix()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}() ^ static_cast<unsigned>(GetTickCount64())};
    std::string s(6, 'x');
    // sizeof counts the closing NUL of the literal, so 63 - 1 = 62 leaves indexes 0 to 61 and no
    // NUL gets into the name.
    for (char& c : s) c = kChars[random() % (sizeof kChars - 1)];
    return s;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& text, FileReplace mode, std::string& error,
                 int* errnoOut)
{
    const auto fail = [&](const FileError& why, int errnoValue) {
        error = why.text;
        if (errnoOut) *errnoOut = errnoValue;
        return false;
    };
    FileError why;
    const auto slash = path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::wstring target;
    if (base.empty()) {
        SetFileError(why, path, ERROR_DIRECTORY);
        return fail(why, EISDIR);
    }
    if (!RegularFilePath(path, target, why)) return fail(why, EINVAL);
    // An existing name that is not a regular file (a folder, a link) is
    // never replaced.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))) {
        SetNotRegular(why, path, (attributes & FILE_ATTRIBUTE_DIRECTORY) ? NotRegular::Folder : NotRegular::Link);
        return fail(why, (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : EINVAL);
    }
    // Answers early, before anything is written; a name that appears after this check is caught by
    // the move below.
    if (mode == FileReplace::NeverExisting && attributes != INVALID_FILE_ATTRIBUTES) {
        SetFileError(why, path, ERROR_FILE_EXISTS);
        return fail(why, EEXIST);
    }

    // Created exclusively: an existing name (planted or left over) is never opened.
    std::string temp;
    std::wstring tempWide;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = dir + "." + base + "." + TempSuffix();
        if (!RegularFilePath(temp, tempWide, why)) return fail(why, EINVAL);
        h = CreateFileW(tempWide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a taken name goes round again, at most 100 times. Any other failure ends here and
        // is reported under the target's name, not the temporary one.
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            const DWORD code = GetLastError();
            SetFileError(why, path, code);
            return fail(why, ErrnoFromSystemError(code));
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        SetFileError(why, path, ERROR_FILE_EXISTS);
        return fail(why, EEXIST);
    }
    DWORD code = 0;
    std::size_t done = 0;
    while (code == 0 && done < text.size()) {
        DWORD wrote = 0;
        // WriteFile counts in a DWORD, so a large text goes out in pieces of at most 1 MiB: 2.5
        // MiB takes at least three writes.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        // A write that succeeds with 0 bytes may leave no error code; ERROR_WRITE_FAULT then
        // stands in, as code has to be nonzero to end the loop.
        if (!WriteFile(h, text.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            code = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        done += wrote;
    }
    if (code == 0 && !FlushFileBuffers(h)) code = GetLastError();
    // The handle shares nothing, so it must be closed before the move can rename the file. An
    // earlier error code is kept.
    if (!CloseHandle(h) && code == 0) code = GetLastError();
    if (code == 0) {
        // Without MOVEFILE_REPLACE_EXISTING the move itself fails on an existing name, so
        // NeverExisting also holds against a file that appeared meanwhile.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (mode == FileReplace::Always ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExW(tempWide.c_str(), target.c_str(), flags)) code = GetLastError();
    }
    if (code != 0) {
        DeleteFileW(tempWide.c_str());
        SetFileError(why, path, code);
        return fail(why, ErrnoFromSystemError(code));
    }
    return true;
}
