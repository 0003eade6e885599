// The main menu both windows carry: "Datei" / "Beispiele kopieren…" (the
// examples into the learner's folder, frame/examples_menu.h) and "Beenden",
// "COM" / COM1 to COM9 with a check mark on the open port, "Hilfe" /
// "Erste Schritte" (the kit's steps, frame/first_steps.h), "Eigene
// Programme" (from a C file to the chip) and "über...".
//
// The COM entries show what is behind each number ("COM3  /dev/ttyUSB0 –
// FT232R USB UART"), read again each time the menu opens. Entries with
// nothing behind them are disabled; the checked one, when its device has
// gone, keeps its text marked "(fehlt)".
#pragma once

#include <QObject>
#include <QString>
#include <array>

class QAction;
class QMainWindow;
class QMenu;

class ComMenu : public QObject {
    Q_OBJECT
public:
    explicit ComMenu(QMainWindow* window);

    // The entry of port n (1..9) gets the check mark, every other none;
    // 0 clears them all.
    void ShowChecked(int port);
    int Checked() const;
    // Reads the ports again and updates the entries' texts.
    void Refresh();

    QAction* beispieleKopieren = nullptr;
    QAction* beenden1 = nullptr;
    QAction* ersteSchritte = nullptr;
    QAction* eigeneProgramme = nullptr;
    QAction* ber1 = nullptr;
    QMenu* comMenu = nullptr;
    std::array<QAction*, 9> com{};  // Com11, COM21 ... COM91

signals:
    void ExitChosen();
    void AboutChosen();
    void GuideChosen();
    void ExamplesChosen();
    void OwnProgramsChosen();
    void PortChosen(int n);

private:
    int checked_ = 0;
    QString checkedText_;  // the checked entry's text when it was opened
};
