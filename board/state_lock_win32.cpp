#include "board/state_lock.h"

#include "files/win32_open.h"

bool StateLock::Take(const std::string& statePath, std::string& error)
{
    if (Held()) return true;
    const std::string lockPath = statePath + ".lock";
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    FileError why;
    HANDLE h = OpenRegularFile(lockPath, GENERIC_READ | GENERIC_WRITE, kShare, OPEN_ALWAYS, why);
    if (h == INVALID_HANDLE_VALUE && why.code == ERROR_ACCESS_DENIED) {
        // A folder nobody may write in: the file itself carries the lock.
        FileError again;
        h = OpenRegularFile(statePath, GENERIC_READ, kShare, OPEN_EXISTING, again);
        if (h == INVALID_HANDLE_VALUE && (again.code == ERROR_FILE_NOT_FOUND || again.code == ERROR_PATH_NOT_FOUND))
            return true;
        if (h == INVALID_HANDLE_VALUE) why = again;
    }
    if (h == INVALID_HANDLE_VALUE) {
        error = "board state file " + statePath + ": lock " + why.text;
        return false;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        error = "board state file " + statePath + ": " +
                (code == ERROR_LOCK_VIOLATION ? std::string("in use by another program (a port on the same board is open)")
                                              : "lock: error " + std::to_string(code));
        return false;
    }
    handle_ = reinterpret_cast<long long>(h);
    return true;
}

void StateLock::Release()
{
    if (!Held()) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));   // releases the lock
    handle_ = kNone;
}
