// Serves one device path (KORVANO_PRELOAD_DEVICE, a path that does not
// exist) from an in-process virtual board on the real clock; every other
// path and descriptor goes to the C library unchanged. The descriptor is a
// real one (opened on /dev/null) so that its number stays reserved.
//
// A real port's line ioctl takes time; in-process it takes nanoseconds, so
// each line ioctl busy-waits KORVANO_PRELOAD_LATENCY_US (default 25 us):
// a program that toggles lines back to back then holds each level for at
// least that long, as on real hardware.
#include "board/board_port.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <typename F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using FcntlFn = int (*)(int, int, ...);
using TcgetFn = int (*)(int, termios*);
using TcsetFn = int (*)(int, int, const termios*);
using TcflushFn = int (*)(int, int);
using TcdrainFn = int (*)(int);
using IsattyFn = int (*)(int);

// Declared before the device so that the port goes first at exit.
std::unique_ptr<VirtualBoard> board;

struct Device {
    int fd = -1;
    std::unique_ptr<PortBackend> port;
    termios tio{};
    int flags = 0;
};
Device dev;

bool Ours(int fd) { return fd >= 0 && fd == dev.fd; }

bool IsDevice(const char* path)
{
    const char* wanted = std::getenv("KORVANO_PRELOAD_DEVICE");
    return path && wanted && *wanted && std::strcmp(path, wanted) == 0;
}

void Latency()
{
    static const long us = [] {
        const char* v = std::getenv("KORVANO_PRELOAD_LATENCY_US");
        const long n = v && *v ? std::strtol(v, nullptr, 10) : 25;
        return n < 0 ? 0 : n > 10000 ? 10000 : n;
    }();
    if (us == 0) return;
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    do {
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < us * 1000);
}

long BaudOf(speed_t speed)
{
    constexpr struct {
        speed_t speed;
        long baud;
    } kRates[] = {{B300, 300}, {B600, 600}, {B1200, 1200}, {B2400, 2400}, {B4800, 4800},
                  {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600},
                  {B115200, 115200}, {B230400, 230400}};
    for (const auto& r : kRates)
        if (r.speed == speed) return r.baud;
    return 9600;
}

int Fail(int error)
{
    errno = error;
    return -1;
}

int OpenDevice(const char* path, int flags)
{
    if (dev.fd >= 0) return Fail(EBUSY);
    if (!board) {
        board = std::make_unique<VirtualBoard>(RealClock());
        ConfigureFromEnvironment(*board);
    }
    OpenError error;
    auto port = BoardOpener(*board)("virtual", error);
    if (!port) {
        std::fprintf(stderr, "%s: %s\n", path, error.text.c_str());
        return Fail(ENODEV);
    }
    const int fd = Real<OpenFn>("open")("/dev/null", O_RDWR | (flags & O_CLOEXEC));
    if (fd < 0) return -1;
    (void)port->Configure(9600);
    dev.fd = fd;
    dev.port = std::move(port);
    dev.flags = flags & ~O_CLOEXEC;
    dev.tio = termios{};
    dev.tio.c_cflag = CS8 | CREAD | CLOCAL;
    cfsetispeed(&dev.tio, B9600);
    cfsetospeed(&dev.tio, B9600);
    return fd;
}

mode_t ModeArg(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

// Modem bits as the board has them.
int ModemBits()
{
    bool cts = false;
    if (dev.port->GetCts(cts) != 0) return -1;
    return (board->Dtr() ? TIOCM_DTR : 0) | (board->Rts() ? TIOCM_RTS : 0) | (cts ? TIOCM_CTS : 0);
}

int SetModem(int bits)
{
    const bool ok = dev.port->SetDtr(bits & TIOCM_DTR) == 0 && dev.port->SetRts(bits & TIOCM_RTS) == 0;
    return ok ? 0 : Fail(EIO);
}

int DeviceIoctl(unsigned long request, void* arg)
{
    PortBackend& port = *dev.port;
    int* bits = static_cast<int*>(arg);
    int result = 0;
    switch (request) {
    case TIOCMGET: {
        const int m = ModemBits();
        if (m < 0) return Fail(EIO);
        *bits = m;
        break;
    }
    case TIOCMSET: result = SetModem(*bits); break;
    case TIOCMBIS: {
        const int m = ModemBits();
        result = m < 0 ? Fail(EIO) : SetModem(m | *bits);
        break;
    }
    case TIOCMBIC: {
        const int m = ModemBits();
        result = m < 0 ? Fail(EIO) : SetModem(m & ~*bits);
        break;
    }
    case TIOCSBRK: result = port.SetBreak(true) == 0 ? 0 : Fail(EIO); break;
    case TIOCCBRK: result = port.SetBreak(false) == 0 ? 0 : Fail(EIO); break;
    case FIONREAD: {
        int n = 0;
        if (port.InQueue(n) != 0) return Fail(EIO);
        *bits = n;
        return 0;
    }
    case TCFLSH: return port.Purge() == 0 ? 0 : Fail(EIO);
    case TCGETS: *static_cast<termios*>(arg) = dev.tio; return 0;
    case TCSETS: case TCSETSW: case TCSETSF: dev.tio = *static_cast<termios*>(arg); return 0;
    case TIOCEXCL: case TIOCNXCL: return 0;
    default: return Fail(ENOTTY);
    }
    Latency();
    return result;
}

}  // namespace

EXPORT int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    if (IsDevice(path)) return OpenDevice(path, flags);
    static const auto real = Real<OpenFn>("open");
    return real(path, flags, mode);
}

EXPORT int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    if (IsDevice(path)) return OpenDevice(path, flags);
    static const auto real = Real<OpenFn>("open64");
    return real(path, flags, mode);
}

EXPORT int openat(int dirfd, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    if (IsDevice(path)) return OpenDevice(path, flags);
    static const auto real = Real<OpenatFn>("openat");
    return real(dirfd, path, flags, mode);
}

EXPORT int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeArg(flags, ap);
    va_end(ap);
    if (IsDevice(path)) return OpenDevice(path, flags);
    static const auto real = Real<OpenatFn>("openat64");
    return real(dirfd, path, flags, mode);
}

EXPORT int close(int fd)
{
    static const auto real = Real<CloseFn>("close");
    if (Ours(fd)) {
        dev.port.reset();
        dev.fd = -1;
        if (board) board->GetTrace().Flush();
    }
    return real(fd);
}

EXPORT int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (Ours(fd)) return DeviceIoctl(request, arg);
    static const auto real = Real<IoctlFn>("ioctl");
    return real(fd, request, arg);
}

EXPORT int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (Ours(fd) && cmd == F_GETFL) return dev.flags;
    if (Ours(fd) && cmd == F_SETFL) {
        dev.flags = static_cast<int>(reinterpret_cast<long>(arg));
        return 0;
    }
    static const auto real = Real<FcntlFn>("fcntl");
    return real(fd, cmd, arg);
}

EXPORT int tcgetattr(int fd, termios* t)
{
    if (Ours(fd)) {
        *t = dev.tio;
        return 0;
    }
    static const auto real = Real<TcgetFn>("tcgetattr");
    return real(fd, t);
}

EXPORT int tcsetattr(int fd, int action, const termios* t)
{
    if (Ours(fd)) {
        dev.tio = *t;
        return dev.port->Configure(BaudOf(cfgetospeed(t))) == 0 ? 0 : Fail(EIO);
    }
    static const auto real = Real<TcsetFn>("tcsetattr");
    return real(fd, action, t);
}

EXPORT int tcflush(int fd, int queue)
{
    if (Ours(fd)) return dev.port->Purge() == 0 ? 0 : Fail(EIO);
    static const auto real = Real<TcflushFn>("tcflush");
    return real(fd, queue);
}

EXPORT int tcdrain(int fd)
{
    if (Ours(fd)) return 0;
    static const auto real = Real<TcdrainFn>("tcdrain");
    return real(fd);
}

EXPORT int isatty(int fd)
{
    if (Ours(fd)) return 1;
    static const auto real = Real<IsattyFn>("isatty");
    return real(fd);
}

EXPORT ssize_t read(int fd, void* buf, size_t n)
{
    if (Ours(fd)) {
        if (n == 0) return 0;
        auto* out = static_cast<unsigned char*>(buf);
        // Non-blocking: what has arrived. Blocking: wait for one byte, as
        // long as VTIME allows (forever with VMIN > 0, as a terminal does).
        const bool wait = !(dev.flags & O_NONBLOCK);
        const int tenths = dev.tio.c_cc[VTIME];
        dev.port->SetTimeouts(tenths ? tenths * 100 : 100, 0);
        size_t got = 0;
        for (;;) {
            int queued = 0;
            if (dev.port->InQueue(queued) != 0) return Fail(EIO);
            if (queued > 0 || (wait && got == 0)) {
                int b = -1;
                if (dev.port->Read(b) != 0) return got ? static_cast<ssize_t>(got) : Fail(EIO);
                if (b >= 0) {
                    out[got++] = static_cast<unsigned char>(b);
                    if (got == n) break;
                    continue;
                }
                if (tenths && dev.tio.c_cc[VMIN] == 0) break;  // timed out
                if (got == 0) continue;
            }
            break;
        }
        if (got == 0 && !wait) return Fail(EAGAIN);
        return static_cast<ssize_t>(got);
    }
    static const auto real = Real<ReadFn>("read");
    return real(fd, buf, n);
}

EXPORT ssize_t write(int fd, const void* buf, size_t n)
{
    if (Ours(fd)) {
        const auto* in = static_cast<const unsigned char*>(buf);
        for (size_t i = 0; i < n; ++i)
            if (dev.port->Write(in[i]) != 0) return i ? static_cast<ssize_t>(i) : Fail(EIO);
        return static_cast<ssize_t>(n);
    }
    static const auto real = Real<WriteFn>("write");
    return real(fd, buf, n);
}
