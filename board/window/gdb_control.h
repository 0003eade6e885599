// "avr-gdb an Port …" in the board window's speed bar: serves the GDB
// remote protocol for the running chip on 127.0.0.1 (board/gdb_server.h)
// while checked, polled every kPollMs on the window thread (the server
// never waits), and says whether avr-gdb is attached.
#pragma once

#include <QWidget>

#include <memory>

class GdbServer;
class QCheckBox;
class QLabel;
class QSpinBox;
class QTimer;
class VirtualBoard;

class GdbControl : public QWidget {
    Q_OBJECT
public:
    // Checked at once when the board names a port (KORVANO_BOARD_GDB).
    explicit GdbControl(VirtualBoard& board, QWidget* parent = nullptr);
    ~GdbControl() override;

    void Refresh();
    GdbServer& Server() { return *server_; }

    static constexpr int kPollMs = 10;
    static constexpr int kDefaultPort = 1234;

    QCheckBox* Serve = nullptr;
    QSpinBox* Port = nullptr;
    QLabel* State = nullptr;

signals:
    void changed();   // gdb stopped or let the chip run

private:
    void Toggle(bool on);
    VirtualBoard& board_;
    std::unique_ptr<GdbServer> server_;
    QTimer* timer_ = nullptr;
    bool attached_ = false;
    bool running_ = false;
};
