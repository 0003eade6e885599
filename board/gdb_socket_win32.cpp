#include "board/gdb_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

SOCKET Sock(std::intptr_t s) { return static_cast<SOCKET>(s); }

// Winsock's words for its error code, in the system's language.
std::string Words(int code)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words;
    if (n && text) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        words.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), words.data(), size, nullptr, nullptr);
        while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) words.pop_back();
    }
    LocalFree(text);
    return words.empty() ? "error " + std::to_string(code) : words;
}

bool Started()
{
    static const bool ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
}

bool NonBlocking(SOCKET s)
{
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

}  // namespace

bool GdbSocket::Listen(int port, std::string& error)
{
    Close();
    inUse_ = false;
    if (!Started()) {
        error = "no sockets: " + Words(WSAGetLastError());
        return false;
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        error = "no socket: " + Words(WSAGetLastError());
        return false;
    }
    // Exclusive: no other program can take the same port beside us.
    BOOL one = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<u_short>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);   // 127.0.0.1 only
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(s, 1) != 0 || !NonBlocking(s)) {
        const int e = WSAGetLastError();
        inUse_ = e == WSAEADDRINUSE || e == WSAEACCES;
        error = inUse_
                    ? "port " + std::to_string(port) + " on 127.0.0.1 is in use by another program"
                    : "port " + std::to_string(port) + " on 127.0.0.1: " + Words(e);
        closesocket(s);
        return false;
    }
    int size = sizeof at;
    getsockname(s, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    listen_ = static_cast<std::intptr_t>(s);
    return true;
}

bool GdbSocket::Accept()
{
    if (conn_ != kNone) return true;
    if (listen_ == kNone) return false;
    const SOCKET s = accept(Sock(listen_), nullptr, nullptr);
    if (s == INVALID_SOCKET) return false;
    NonBlocking(s);
    BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    conn_ = static_cast<std::intptr_t>(s);
    return true;
}

bool GdbSocket::Receive(std::string& bytes)
{
    if (conn_ == kNone) return false;
    char buffer[4096];
    for (;;) {
        const int n = recv(Sock(conn_), buffer, sizeof buffer, 0);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) return true;
        Drop();
        return false;
    }
}

bool GdbSocket::Send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (conn_ != kNone && sent < bytes.size()) {
        const int n = send(Sock(conn_), bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        // A reply is a few hundred bytes: room comes at once, or the peer is gone.
        fd_set room;
        FD_ZERO(&room);
        FD_SET(Sock(conn_), &room);
        timeval wait{0, 100000};
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK && select(0, nullptr, &room, nullptr, &wait) > 0) continue;
        Drop();
    }
    return conn_ != kNone;
}

void GdbSocket::Drop()
{
    if (conn_ != kNone) closesocket(Sock(conn_));
    conn_ = kNone;
}

void GdbSocket::Close()
{
    Drop();
    if (listen_ != kNone) closesocket(Sock(listen_));
    listen_ = kNone;
    port_ = 0;
}
