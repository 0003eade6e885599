// Windows test programs only, put before each test source: stand-ins for
// POSIX-only calls that some test cases use (FIFOs, file size limits, the
// termios rate table, child processes). Those cases are filtered out (tests/qt_free.cmake);
// the stand-ins only let the rest of their file build. pipe() is real.
#pragma once

#include <fcntl.h>
#include <io.h>

#ifdef __cplusplus
inline int pipe(int fds[2]) { return _pipe(fds, 65536, _O_BINARY); }
inline int mkfifo(const char*, int) { errno = ENOSYS; return -1; }
struct rlimit { unsigned long long rlim_cur, rlim_max; };
#define RLIMIT_FSIZE 1
#define SIGXFSZ 25
inline int fork() { errno = ENOSYS; return -1; }
inline int getppid() { return 0; }
inline int waitpid(int, int*, int) { errno = ENOSYS; return -1; }
inline int getrlimit(int, rlimit*) { errno = ENOSYS; return -1; }
inline int setrlimit(int, const rlimit*) { errno = ENOSYS; return -1; }
bool PosixSpeedFor(long baud, unsigned& speed);
#endif
