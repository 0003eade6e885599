// Windows build only, put before every source file by the build: the few
// POSIX names that shared sources still use for files, on the C run time
// and kernel32. Files open in binary mode (the build links binmode.o);
// nothing is inherited by child processes; links are refused where it
// matters by the file layer (file_layer_win32.cpp).
#pragma once

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>

#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

#ifdef __cplusplus
extern "C" {
#endif
int fsync(int fd);
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
char* mkdtemp(char* pattern);
#ifdef __cplusplus
}
#endif
