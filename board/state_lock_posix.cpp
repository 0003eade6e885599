#include "board/state_lock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool StateLock::Take(const std::string& statePath, std::string& error)
{
    if (Held()) return true;
    const std::string lockPath = statePath + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A folder nobody may write in: the file itself cannot be replaced
        // there either, so it can carry the lock.
        fd = ::open(statePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) return true;   // nothing to keep apart
    }
    if (fd < 0) {
        error = "board state file " + statePath + ": lock " + lockPath + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        error = "board state file " + statePath + ": " +
                (code == EWOULDBLOCK ? std::string("in use by another program (a port on the same board is open)")
                                     : "lock: " + std::string(std::strerror(code)));
        return false;
    }
    handle_ = fd;
    return true;
}

void StateLock::Release()
{
    if (!Held()) return;
    ::close(static_cast<int>(handle_));   // releases the lock
    handle_ = kNone;
}
