// The board window's bar for the board's speed, always visible: "Pause",
// "Schritt" (one instruction), "Bis Port B sich ändert" and the slowing
// (Echtzeit, 1/10, 1/100, 1/1000), with a line saying where the chip
// stands, and the avr-gdb server's check box. It only calls the board's
// speed operations (board/virtual_board.h).
#pragma once

#include <QWidget>

class GdbControl;
class QComboBox;
class QLabel;
class QPushButton;
class VirtualBoard;

class SpeedBar : public QWidget {
    Q_OBJECT
public:
    explicit SpeedBar(VirtualBoard& board, QWidget* parent = nullptr);

    // Reads the board's speed and the chip's state into the controls.
    void Refresh();

    QPushButton* PauseButton = nullptr;
    QPushButton* StepButton = nullptr;
    QPushButton* PortButton = nullptr;
    QComboBox* Slowing = nullptr;
    QLabel* State = nullptr;
    GdbControl* Gdb = nullptr;   // "avr-gdb an Port …" (board/window/gdb_control.h)

signals:
    // The board changed here: the window shows it at once.
    void changed();

private:
    VirtualBoard& board_;
};
