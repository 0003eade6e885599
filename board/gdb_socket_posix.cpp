#include "board/gdb_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int Fd(std::intptr_t s) { return static_cast<int>(s); }

bool NonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

bool GdbSocket::Listen(int port, std::string& error)
{
    Close();
    inUse_ = false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);   // 127.0.0.1 only
    // SO_REUSEADDR: a port left in TIME_WAIT by the last session can be
    // taken again; a port another program listens on stays refused.
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 1) != 0 || !NonBlocking(fd)) {
        const int e = errno;
        inUse_ = e == EADDRINUSE;
        error = inUse_ ? "port " + std::to_string(port) + " on 127.0.0.1 is in use by another program"
                                : "port " + std::to_string(port) + " on 127.0.0.1: " + std::strerror(e);
        close(fd);
        return false;
    }
    socklen_t size = sizeof at;
    getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    listen_ = fd;
    return true;
}

bool GdbSocket::Accept()
{
    if (conn_ != kNone) return true;
    if (listen_ == kNone) return false;
    const int fd = accept4(Fd(listen_), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return false;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);   // one packet, one answer
    conn_ = fd;
    return true;
}

bool GdbSocket::Receive(std::string& bytes)
{
    if (conn_ == kNone) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(Fd(conn_), buffer, sizeof buffer, 0);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0 && errno == EINTR) continue;
        Drop();
        return false;
    }
}

bool GdbSocket::Send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (conn_ != kNone && sent < bytes.size()) {
        const ssize_t n = send(Fd(conn_), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        pollfd p{Fd(conn_), POLLOUT, 0};
        // A reply is a few hundred bytes: room comes at once, or the peer is gone.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && poll(&p, 1, 100) > 0) continue;
        Drop();
    }
    return conn_ != kNone;
}

void GdbSocket::Drop()
{
    if (conn_ != kNone) close(Fd(conn_));
    conn_ = kNone;
}

void GdbSocket::Close()
{
    Drop();
    if (listen_ != kNone) close(Fd(listen_));
    listen_ = kNone;
    port_ = 0;
}
