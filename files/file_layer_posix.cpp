// The file layer on POSIX systems. Every name is looked at with lstat
// before it is opened, so a device or FIFO is never opened at all; the open
// itself refuses a final link (O_NOFOLLOW) and never waits (O_NONBLOCK),
// and fstat afterwards checks that the file opened is the one looked at.
#include "files/file_layer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(FileError& error, const std::string& path, int code, const char* why = nullptr,
          NotRegular kind = NotRegular::No)
{
    error.code = code;
    error.reason = why ? why : std::strerror(code);
    error.text = path + ": " + error.reason;
    error.missing = code == ENOENT;
    error.denied = code == EACCES || code == EPERM || code == EROFS;
    error.kind = kind;
    return false;
}

NotRegular KindOf(mode_t mode)
{
    if (S_ISLNK(mode)) return NotRegular::Link;
    if (S_ISDIR(mode)) return NotRegular::Folder;
    if (S_ISFIFO(mode)) return NotRegular::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return NotRegular::Device;
    return NotRegular::Other;
}

// Refuses what the name is.
bool FailKind(FileError& error, const std::string& path, mode_t mode)
{
    const NotRegular kind = KindOf(mode);
    return Fail(error, path, kind == NotRegular::Link ? ELOOP : EINVAL, NotRegularWords(kind, false), kind);
}

bool SameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

namespace {

// Reads up to limit bytes of a regular file; got tells how many came.
bool ReadRegular(const std::string& path, std::size_t limit, std::string& text, FileError& error)
{
    text.clear();
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0) return Fail(error, path, errno);
    if (!S_ISREG(seen.st_mode)) return FailKind(error, path, seen.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(error, path, errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameInode(seen, opened)) {
        ::close(fd);
        return Fail(error, path, EAGAIN, "changed while it was opened");
    }
    // Sizes in the file system may be wrong (sysfs says 4096): what counts
    // is what can be read.
    std::string buffer(limit, '\0');
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return Fail(error, path, code);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buffer.resize(got);
    text = std::move(buffer);
    return true;
}

}  // namespace

bool ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& text, FileError& error)
{
    if (!ReadRegular(path, maxBytes + 1, text, error)) return false;
    if (text.size() <= maxBytes) return true;
    text.clear();
    return Fail(error, path, EFBIG, ("larger than " + std::to_string(maxBytes) + " bytes").c_str());
}

bool ReadFileStart(const std::string& path, std::size_t maxBytes, std::string& text, FileError& error)
{
    return ReadRegular(path, maxBytes, text, error);
}

FileLock::Result FileLock::Lock(const std::string& path, bool create, FileError& error)
{
    Unlock();
    struct stat seen {};
    const bool there = ::lstat(path.c_str(), &seen) == 0;
    if (!there && (errno != ENOENT || !create)) return Fail(error, path, errno), Result::Failed;
    if (there && !S_ISREG(seen.st_mode))
        return FailKind(error, path, seen.st_mode), Result::Failed;
    const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return Fail(error, path, errno), Result::Failed;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || (there && !SameInode(seen, opened))) {
        ::close(fd);
        return Fail(error, path, EAGAIN, "changed while it was opened"), Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        Fail(error, path, code);
        return code == EWOULDBLOCK ? Result::InUse : Result::Failed;
    }
    handle_ = fd;
    return Result::Locked;
}

void FileLock::Unlock()
{
    if (handle_ == -1) return;
    ::close(static_cast<int>(handle_));  // releases the lock
    handle_ = -1;
}

AppendLog::~AppendLog()
{
    Close();
}

bool AppendLog::Open(const std::string& path, FileError& error)
{
    struct stat seen {};
    const bool existed = ::lstat(path.c_str(), &seen) == 0;
    if (!existed && errno != ENOENT) return Fail(error, path, errno);
    if (existed && !S_ISREG(seen.st_mode))
        return FailKind(error, path, seen.st_mode);
    // O_EXCL when there was nothing: a name that appears meanwhile is not
    // taken over (it might be a link or a FIFO planted in between).
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (existed ? 0 : O_CREAT | O_EXCL);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return Fail(error, path, errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || (existed && !SameInode(seen, opened))) {
        ::close(fd);
        return Fail(error, path, EAGAIN, "changed while it was opened");
    }
    // Writes wait for nothing on a regular file; a blocking descriptor keeps
    // stdio's writes whole.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "a");
    if (!f) {
        const int code = errno;
        ::close(fd);
        return Fail(error, path, code);
    }
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    Close();
    file_ = f;
    return true;
}

void AppendLog::Write(const char* data, std::size_t size)
{
    if (file_ && size > 0) std::fwrite(data, 1, size, file_);
}

void AppendLog::Flush()
{
    if (file_) std::fflush(file_);
}

void AppendLog::Close()
{
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && SameInode(sa, sb);
}

namespace {

// The temporary name ReplaceFile uses: ".NAME.PID.XXXXXX" beside NAME.
// The process id says whether its writer may still be at work.
bool LeftoverPid(std::string_view entry, std::string_view base, long& pid)
{
    const std::string prefix = "." + std::string(base) + ".";
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string_view rest = entry.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos || rest.size() - dot - 1 != 6) return false;
    pid = 0;
    for (char c : rest.substr(0, dot)) {
        if (c < '0' || c > '9' || pid > 100000000) return false;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0;
}

}  // namespace

void RemoveLeftoverTemps(const std::string& path)
{
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) return;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string prefix = dir + "/";
    while (const dirent* e = ::readdir(d)) {
        long pid = 0;
        if (!LeftoverPid(e->d_name, base, pid)) continue;
        // A replacement still running in another process keeps its file.
        if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string name = prefix + e->d_name;
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(name.c_str());
    }
    ::closedir(d);
}

int FileErrno(const FileError& error)
{
    return error.code;
}
