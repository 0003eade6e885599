// The lock a board holds on its state file while a port is attached, so that
// a second board on the same file cannot attach ("in use"), as a real port
// opened exclusively. One implementation per platform.
#pragma once

#include <string>

class StateLock {
public:
    StateLock() = default;
    ~StateLock() { Release(); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    // Locks PATH.lock (made if need be), or the state file itself in a
    // folder nobody may write in (the file cannot be replaced there either;
    // no file there: nothing to keep apart). False with error set: in use
    // by another board, or the lock cannot be taken.
    bool Take(const std::string& statePath, std::string& error);
    void Release();
    bool Held() const { return handle_ != kNone; }

private:
    static constexpr long long kNone = -1;
    long long handle_ = kNone;   // a file descriptor or a HANDLE
};
