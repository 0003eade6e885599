/*
 * Opens a tty as a PortBackend and runs it with termios, poll and ioctl. OpenPosixPort turns away
 * consoles, non-terminals and ports locked elsewhere before it builds a PosixPort, which owns the
 * descriptor from then on. The descriptor stays non-blocking, so waiting happens in poll with the
 * times from SetTimeouts, while read and write themselves return at once. The rate and line format
 * are not touched by the open; Configure has to be called for them.
 */
#include "serial/posix_port.h"
#include "serial/system_port.h"

#include "files/file_layer.h"
#include "serial/port_discovery.h"
#include "serial/usb_latency.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Speed {
    long baud;
    speed_t speed;
};

// Exact matches only: a rate missing here is refused by PosixSpeedFor and is never rounded to a
// neighbour. The B constants are the system's codes and need not equal the rate, so the two are
// kept side by side.
constexpr Speed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

class PosixPort : public PortBackend {
public:
    PosixPort(int fd, AdapterKind kind, const std::string& ttyName) : fd_(fd), kind_(kind), tty_(ttyName)
    {
        // Done only for kinds with a latency timer. The change is kept in latency_ so that the
        // destructor can undo it and OpenNote can report a timer that stayed locked.
        if (TraitsOf(kind_).latencyTimer) latency_ = LowerLatency(SysRoot(), tty_);
    }
    ~PosixPort() override
    {
        // The latency setting is put back while the port is still open and held by this object;
        // closing comes last and also gives up the flock lock.
        RestoreLatency(latency_);
        close(fd_);
    }

    AdapterKind Adapter() const override { return kind_; }
    std::string OpenNote() const override
    {
        return latency_.locked ? LatencyNote(tty_, latency_.previous) : std::string();
    }

    PortStatus Configure(long baud) override
    {
        unsigned speed = 0;
        // Checked before anything is read or changed, so a refused rate leaves the device as it
        // was. Nothing reaches the device until tcsetattr.
        if (!PosixSpeedFor(baud, speed)) return EINVAL;
        termios t{};
        if (tcgetattr(fd_, &t) != 0) return Errno();
        cfmakeraw(&t);
        // Clearing HUPCL keeps the last close from dropping the modem lines; CLOCAL below makes
        // the port ignore carrier, so a device that wires no such line still works.
        t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
        // With both at 0 a read returns at once with whatever is there; the wait is left to poll
        // in Read.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return Errno();
        return tcsetattr(fd_, TCSANOW, &t) == 0 ? 0 : Errno();
    }

    void SetTimeouts(int readMs, int writeMs) override
    {
        readMs_ = readMs;
        writeMs_ = writeMs;
    }

    PortStatus Write(std::uint8_t value) override
    {
        pollfd p{fd_, POLLOUT, 0};
        const int r = poll(&p, 1, writeMs_);
        if (r < 0) return Errno();
        // Looked at before the time-out, so a device that is gone reports EIO rather than
        // ETIMEDOUT.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return EIO;
        if (r == 0) return ETIMEDOUT;  // not handed over within the write time-out: a failure
        const ssize_t n = write(fd_, &value, 1);
        return n == 1 ? 0 : n < 0 ? Errno() : EIO;
    }

    PortStatus Read(int& byte) override
    {
        byte = -1;
        pollfd p{fd_, POLLIN, 0};
        const int r = poll(&p, 1, readMs_);
        if (r < 0) return Errno();
        if (r == 0) return 0;
        // POLLHUP is left out here because bytes received before the hang-up may still be waiting;
        // it becomes an error only once read returns nothing.
        if (p.revents & (POLLERR | POLLNVAL)) return EIO;
        std::uint8_t b = 0;
        const ssize_t n = read(fd_, &b, 1);
        if (n == 1) {
            byte = b;
            return 0;
        }
        if (n == 0 && (p.revents & POLLHUP)) return EIO;
        // EAGAIN means the byte poll announced is no longer there; that counts as no byte, leaving
        // byte at -1 with status 0.
        if (n < 0 && errno != EAGAIN) return Errno();
        return 0;
    }

    PortStatus Purge() override
    {
        // Both queues are flushed even if the first flush fails; when both fail, the transmit
        // error is the one returned.
        const int tx = tcflush(fd_, TCOFLUSH) == 0 ? 0 : Errno();
        const int rx = tcflush(fd_, TCIFLUSH) == 0 ? 0 : Errno();
        return tx ? tx : rx;
    }

    PortStatus InQueue(int& count) override
    {
        count = 0;
        return ioctl(fd_, FIONREAD, &count) == 0 ? 0 : Errno();
    }

    PortStatus SetDtr(bool on) override { return Modem(TIOCM_DTR, on); }
    PortStatus SetRts(bool on) override { return Modem(TIOCM_RTS, on); }
    PortStatus SetBreak(bool on) override { return ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0 ? 0 : Errno(); }

    PortStatus GetCts(bool& on) override
    {
        int bits = 0;
        on = false;
        if (ioctl(fd_, TIOCMGET, &bits) != 0) return Errno();
        on = (bits & TIOCM_CTS) != 0;
        return 0;
    }

private:
    // TIOCMBIS and TIOCMBIC change just the given bit, so switching RTS leaves DTR alone and the
    // other way round.
    PortStatus Modem(int bit, bool on) { return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : Errno(); }
    // The error number of the call that just failed (EIO if it left none).
    static int Errno() { return errno ? errno : EIO; }

    int fd_;
    AdapterKind kind_;
    std::string tty_;
    LatencyChange latency_;
    // Used until SetTimeouts is first called.
    int readMs_ = 11;
    int writeMs_ = 20;
};

}  // namespace

bool PosixSpeedFor(long baud, unsigned& speed)
{
    for (const Speed& s : kSpeeds) {
        if (s.baud == baud) {
            speed = s.speed;
            return true;
        }
    }
    return false;
}

bool IsConsoleDevice(const std::string& device, const std::string& activeList)
{
    struct stat dev {};
    // stat follows links and the device numbers are compared below, so a console reached through
    // another name or a symbolic link is recognised too.
    if (stat(device.c_str(), &dev) != 0 || !S_ISCHR(dev.st_mode)) return false;
    std::istringstream names(activeList);
    std::string name;
    while (names >> name) {
        struct stat console {};
        if (stat(("/dev/" + name).c_str(), &console) == 0 && S_ISCHR(console.st_mode) &&
            console.st_rdev == dev.st_rdev)
            return true;
    }
    return false;
}

std::unique_ptr<PortBackend> OpenPosixPort(const std::string& device, OpenError& error)
{
    // The system console (on many machines /dev/ttyS0) is never the kit's
    // port: switching its rate and lines would take the console away.
    // Read through the file layer: a FIFO there never blocks the open.
    std::string consoles;
    FileError why;
    // An unreadable list is treated as empty; the word "console" added below still keeps
    // /dev/console itself from being opened.
    if (!ReadSmallFile("/sys/class/tty/console/active", 4096, consoles, why)) consoles.clear();
    consoles = consoles.substr(0, consoles.find('\n'));
    if (IsConsoleDevice(device, consoles + " console")) {
        error = {device + ": the system console, not opened", 0};
        return nullptr;
    }
    // O_NONBLOCK keeps the open from waiting for carrier, and O_NOCTTY keeps the port from
    // becoming the program's controlling terminal. O_CLOEXEC stops programs started later from
    // inheriting the descriptor, and its lock with it.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, since building the text may change errno.
        const int e = errno;
        error = {device + ": " + std::strerror(e), e};  // a missing right, a missing device, ...
        return nullptr;
    }
    struct stat st {};
    // From here each early return has to close fd, as no PosixPort owns it yet.
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) {
        close(fd);
        error = {device + ": not a serial device", 0};
        return nullptr;
    }
    // Exclusive: no second program on the same port.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = {device + ": in use by another program", EBUSY};
        close(fd);
        return nullptr;
    }
    // flock stops only programs that ask for the lock as well; TIOCEXCL makes the kernel refuse
    // further opens by ordinary users. Its result is ignored, so a tty without it still opens.
    ioctl(fd, TIOCEXCL);
    // The adapter's kind from its driver; a tty without one (a
    // pseudo-terminal) is of no known kind.
    const std::string tty = TtyNameOf(device);
    const std::string driver = TtyDriver(SysRoot(), tty);
    const AdapterKind kind = AdapterFromDriver(driver);
    return std::make_unique<PosixPort>(fd, kind, tty);
}

std::unique_ptr<PortBackend> OpenSystemPort(const std::string& device, OpenError& error)
{
    return OpenPosixPort(device, error);
}
