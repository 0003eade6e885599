// The avr-gdb server's TCP socket: listens on 127.0.0.1 only (never on
// other addresses), one connection at a time, nothing ever waits. One file
// per platform (gdb_socket_posix.cpp, gdb_socket_win32.cpp), chosen by the
// build.
#pragma once

#include <cstdint>
#include <string>

class GdbSocket {
public:
    GdbSocket() = default;
    ~GdbSocket() { Close(); }
    GdbSocket(const GdbSocket&) = delete;
    GdbSocket& operator=(const GdbSocket&) = delete;

    // Listens on 127.0.0.1:port (0: a free port the system picks); false
    // with error in the system's words (a port in use, not allowed).
    bool Listen(int port, std::string& error);
    bool PortInUse() const { return inUse_; }   // why the last Listen failed
    bool Listening() const { return listen_ != kNone; }
    int Port() const { return port_; }
    // Takes a waiting connection if none is open; true while one is open.
    bool Accept();
    bool Connected() const { return conn_ != kNone; }
    // Appends what arrived; false when the peer closed or the connection
    // failed (it is then closed).
    bool Receive(std::string& bytes);
    // Sends all of bytes (small replies; waits at most a moment for room);
    // false when the connection failed (it is then closed).
    bool Send(const std::string& bytes);
    void Drop();    // closes the connection, keeps listening
    void Close();   // closes both

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t listen_ = kNone;
    std::intptr_t conn_ = kNone;
    int port_ = 0;
    bool inUse_ = false;
};
