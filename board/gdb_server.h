// avr-gdb for the running chip: the GDB remote serial protocol on
// 127.0.0.1 (board/gdb_socket.h), served from the board's own thread. Poll
// never waits: the owner calls it every few ms (the board window's timer,
// a test's loop); it takes a connection, answers the packets that came and,
// while gdb lets the chip run, catches the board up and tells gdb when the
// chip stopped. While gdb holds the chip the board is paused (the same
// pause as the window's). Addresses as avr-gdb gives them: flash from 0,
// the data space (registers, I/O, SRAM) from 0x800000, EEPROM from 0x810000.
// Breakpoints (Z0) and write watchpoints on data (Z2: the chip stops after
// the instruction that changed the byte; a write of the same value is not
// seen); read and access watchpoints are not supported (empty reply).
#pragma once

#include "board/gdb_socket.h"

#include <string>

class VirtualBoard;

class GdbServer {
public:
    explicit GdbServer(VirtualBoard& board) : board_(board) {}
    ~GdbServer() { Stop(); }
    GdbServer(const GdbServer&) = delete;
    GdbServer& operator=(const GdbServer&) = delete;

    // Listens on 127.0.0.1:port; false with error (the port in use).
    bool Start(int port, std::string& error);
    bool PortInUse() const { return socket_.PortInUse(); }   // why Start failed
    bool Running() const { return running_; }                // gdb let the chip run
    // A session open is detached first: the chip runs on.
    void Stop();
    bool Serving() const { return socket_.Listening(); }
    bool Connected() const { return socket_.Connected(); }
    int Port() const { return socket_.Port(); }
    void Poll();

private:
    void Handle(const std::string& packet);
    std::string Answer(const std::string& packet);
    std::string ReadRegisters();
    bool WriteRegisters(const std::string& hex);
    std::string ReadRegister(int n);
    bool WriteRegister(int n, const std::string& hex);
    std::string ReadMemory(long address, long length);
    bool WriteMemory(long address, const std::string& hex);
    std::string Point(const std::string& packet, bool set);
    std::string StopReply();
    void Resume();
    void Detach();
    void Reply(const std::string& body);

    VirtualBoard& board_;
    GdbSocket socket_;
    std::string in_;         // bytes received, not yet a whole packet
    bool running_ = false;   // gdb let the chip run and waits for it to stop
    int signal_ = 5;         // of the last stop: SIGTRAP, SIGINT after ^C
};

// KORVANO_BOARD_GDB's value: a TCP port 1 to 65535; false with error set.
bool ParseGdbPort(const std::string& text, int& port, std::string& error);
