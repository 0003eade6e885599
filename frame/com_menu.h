// The main menu both windows carry: "Datei" / "Beenden", "COM" / "COM1:" to
// "COM9:" with a check mark on the open port, "Hilfe" / "über...".
#pragma once

#include <QObject>
#include <array>

class QAction;
class QMainWindow;

class ComMenu : public QObject {
    Q_OBJECT
public:
    explicit ComMenu(QMainWindow* window);

    // The entry of port n (1..9) gets the check mark, every other none;
    // 0 clears them all.
    void ShowChecked(int port);
    int Checked() const;

    QAction* beenden1 = nullptr;
    QAction* ber1 = nullptr;
    std::array<QAction*, 9> com{};  // Com11, COM21 ... COM91

signals:
    void ExitChosen();
    void AboutChosen();
    void PortChosen(int n);

private:
    int checked_ = 0;
};
