// The lock a board holds on its state file while a port is attached, so that
// a second board on the same file cannot attach ("in use"), as a real port
// opened exclusively. The file layer takes the lock as each platform does.
#pragma once

#include "files/file_layer.h"

#include <string>

class StateLock {
public:
    // Locks PATH.lock (made if need be), or the state file itself in a
    // folder nobody may write in (the file cannot be replaced there either;
    // no file there: nothing to keep apart). False with error set: in use
    // by another board, or the lock cannot be taken.
    bool Take(const std::string& statePath, std::string& error);
    void Release() { lock_.Unlock(); }
    bool Held() const { return lock_.Held(); }
    // Whether the last Take failed because another program holds the lock.
    bool InUseElsewhere() const { return inUse_; }

private:
    FileLock lock_;
    bool inUse_ = false;
};
