/* Test-only preload library (Linux side) for the Windows port test: a
 * pseudo-terminal has no modem lines, so wine's serial layer fails there
 * on DTR, RTS, break and the modem status. Loaded into the wine process
 * that runs the test, it answers those ioctl requests for one pty only
 * (KORVA_MODEM_TTY, matched by device number) from a small shared file
 * (KORVA_MODEM_STATE, struct ModemLines) that the test's driver maps as
 * well: DTR, RTS and break as the program set them, CTS as the driver
 * sets it. Every other descriptor and request goes to the real ioctl. */
#define _GNU_SOURCE
#include "modem_lines.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

typedef int (*IoctlFn)(int, unsigned long, ...);

static struct ModemLines* Lines(void)
{
    static struct ModemLines* lines;
    if (lines) return lines;
    const char* path = getenv("KORVA_MODEM_STATE");
    if (!path) return NULL;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return NULL;
    void* map = mmap(NULL, sizeof *lines, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return NULL;
    lines = map;
    return lines;
}

/* Whether fd is the pty the test maps as its COM port. */
static int IsTheTty(int fd)
{
    const char* tty = getenv("KORVA_MODEM_TTY");
    struct stat want, have;
    if (!tty || stat(tty, &want) != 0 || fstat(fd, &have) != 0) return 0;
    return S_ISCHR(have.st_mode) && have.st_rdev == want.st_rdev;
}

static int Bits(const struct ModemLines* l)
{
    int bits = 0;
    if (__atomic_load_n(&l->dtr, __ATOMIC_SEQ_CST)) bits |= TIOCM_DTR;
    if (__atomic_load_n(&l->rts, __ATOMIC_SEQ_CST)) bits |= TIOCM_RTS;
    if (__atomic_load_n(&l->cts, __ATOMIC_SEQ_CST)) bits |= TIOCM_CTS;
    return bits;
}

static void SetBits(struct ModemLines* l, int bits)
{
    __atomic_store_n(&l->dtr, (bits & TIOCM_DTR) != 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&l->rts, (bits & TIOCM_RTS) != 0, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&l->changes, 1, __ATOMIC_SEQ_CST);
}

int ioctl(int fd, unsigned long request, ...)
{
    static IoctlFn real;
    if (!real) real = (IoctlFn)dlsym(RTLD_NEXT, "ioctl");
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);

    switch (request) {
    case TIOCMGET: case TIOCMSET: case TIOCMBIS: case TIOCMBIC: case TIOCSBRK: case TIOCCBRK:
        break;
    default:
        return real(fd, request, arg);
    }
    struct ModemLines* l = IsTheTty(fd) ? Lines() : NULL;
    if (!l) return real(fd, request, arg);
    switch (request) {
    case TIOCMGET:
        *(int*)arg = Bits(l);
        break;
    case TIOCMSET:
        SetBits(l, *(const int*)arg);
        break;
    case TIOCMBIS:
        SetBits(l, Bits(l) | *(const int*)arg);
        break;
    case TIOCMBIC:
        SetBits(l, Bits(l) & ~*(const int*)arg);
        break;
    case TIOCSBRK:
    case TIOCCBRK:
        __atomic_store_n(&l->brk, request == TIOCSBRK, __ATOMIC_SEQ_CST);
        __atomic_add_fetch(&l->changes, 1, __ATOMIC_SEQ_CST);
        break;
    }
    __atomic_add_fetch(&l->calls, 1, __ATOMIC_SEQ_CST);
    return 0;
}
