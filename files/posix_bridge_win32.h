// Windows build only, put before every source file by the build: the few
// POSIX names still used there. The open() flags of the Linux-only sysfs
// code in serial/usb_latency.cpp (built everywhere, it finds no sysfs on
// Windows), and setenv, unsetenv and mkdtemp, which the tests use to set
// up their environment. Every file the tools read or write goes through
// the file layer (file_layer_win32.cpp), which refuses links and devices.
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
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
char* mkdtemp(char* pattern);
#ifdef __cplusplus
}
#endif
