// Running a program on POSIX systems: fork and execv with a pipe for its
// output; the child only calls what is safe after fork.
#include "files/run_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The S_ISREG test is needed because folders usually carry the execute bit too. stat follows
// links, so a link to a program counts.
bool Executable(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindOnPath(const std::string& name)
{
    // A name with a slash is taken as a path and checked as it stands; PATH is not consulted.
    if (name.find('/') != std::string::npos) return Executable(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry would mean the working folder: not searched, so a
        // file planted there is never run.
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (Executable(candidate)) return candidate;
        }
        // Steps over the colon. For "/bin:/usr/bin" start goes 0, 5, 14, and 14 is past the length
        // of 13, which ends the loop.
        start = end + 1;
    }
    return {};
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                         std::size_t maxOutput)
{
    ProcessResult result;
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which outlive the call. The list is built before
    // fork, so the child need not allocate.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int out[2];
    int status[2];  // carries errno of a failed exec, closed on success
    // Close-on-exec makes the status pipe work: a successful execv closes the child's end, and the
    // parent reads end of file instead of an errno.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    const pid_t child = fork();
    if (child < 0) {
        result.error = std::strerror(errno);
        for (int fd : {out[0], out[1], status[0], status[1]}) close(fd);
        return result;
    }
    if (child == 0) {
        const int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        // The copies made by dup2 do not inherit close-on-exec, so descriptors 0 to 2 stay open in
        // the new program while the pipe's own descriptors close.
        dup2(out[1], 1);
        dup2(out[1], 2);
        int err = 0;
        if (!folder.empty() && chdir(folder.c_str()) != 0) err = errno;
        if (err == 0) {
            execv(program.c_str(), argv.data());
            err = errno;
        }
        (void)!write(status[1], &err, sizeof err);
        _exit(127);
    }
    // The parent must drop its write ends, or the reads below would never see end of file.
    close(out[1]);
    close(status[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Past the limit room is 0 and the bytes are dropped. With 262144 allowed and 262000 kept,
        // a read of 4096 adds only 144.
        const std::size_t room = maxOutput > result.output.size() ? maxOutput - result.output.size() : 0;
        result.output.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
    }
    close(out[0]);
    int err = 0;
    ssize_t got;
    do got = read(status[0], &err, sizeof err);
    while (got < 0 && errno == EINTR);
    close(status[0]);
    int wstatus = 0;
    // The child is reaped even when execv failed, so no zombie stays behind.
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A whole int means chdir or execv failed; the child's exit code 127 is then not passed on.
    if (got == static_cast<ssize_t>(sizeof err)) {
        result.error = std::strerror(err);
        return result;
    }
    result.started = true;
    result.exitCode = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return result;
}
