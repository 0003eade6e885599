#include "board/state_lock.h"

bool StateLock::Take(const std::string& statePath, std::string& error)
{
    inUse_ = false;
    if (Held()) return true;
    FileError why;
    FileLock::Result result = lock_.Lock(statePath + ".lock", true, why);
    if (result == FileLock::Result::Failed && why.denied) {
        // A folder nobody may write in: the file itself cannot be replaced
        // there either, so it can carry the lock.
        result = lock_.Lock(statePath, false, why);
        if (result == FileLock::Result::Failed && why.missing) return true;   // nothing to keep apart
    }
    inUse_ = result == FileLock::Result::InUse;
    if (inUse_)
        error = "board state file " + statePath + ": in use by another program (a port on the same board is open)";
    else if (result == FileLock::Result::Failed)
        error = "board state file " + statePath + ": lock " + why.text;
    return result == FileLock::Result::Locked;
}
