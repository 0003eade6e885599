#include "files/replace_file.h"

#include "files/file_layer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The permission bits a new file gets here (0666 less the umask).
mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RenameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without it: a hard link fails on an existing name too.
    if (::link(from, to) != 0) return false;
    ::unlink(from);
    return true;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& text, FileReplace mode, std::string& error,
                 int* errnoOut)
{
    const auto fail = [&](int code) {
        error = path + ": " + std::strerror(code);
        if (errnoOut) *errnoOut = code;
        return false;
    };
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) return fail(EISDIR);
    // The process id in the name tells a later save whether this one may
    // still be running or was killed (RemoveLeftoverTemps).
    std::string temp = dir + "." + base + "." + std::to_string(::getpid()) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);

    // The new file keeps the permissions of the one it replaces.
    struct stat old {};
    const mode_t bits = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777)
                                                                              : NewFileMode();
    bool ok = ::fchmod(fd, bits) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    int code = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok) {
        ok = mode == FileReplace::Always ? ::rename(temp.c_str(), path.c_str()) == 0
                                         : RenameNoReplace(temp.c_str(), path.c_str());
        code = ok ? 0 : errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(code);
    }
    RemoveLeftoverTemps(path);
    return true;
}
