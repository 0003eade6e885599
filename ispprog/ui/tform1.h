// korvaisp's window: tabs "Start" (wiring picture), "Program" (HEX file,
// "Programmieren", "Löschen") and "Fuses" (clock presets). Handlers are thin:
// they hand the window's widgets to the sequences in ispprog/core.
#pragma once

#include "frame/failure_advice.h"
#include "ispprog/core/isp_actions.h"

#include <QMainWindow>
#include <QString>
#include <functional>

class ComMenu;
class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabBar;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // The tool's name: its settings file, its message boxes.
    static constexpr const char* kToolName = "korvaisp";

    // Seams for tests and other front ends. chooseFile replaces the file
    // dialog (an empty result means cancelled); showMessage replaces the
    // modal message box.
    std::function<QString()> chooseFile;
    std::function<void(const QString&)> showMessage;
    // Replaces the yes/no question box: true for "Ja".
    std::function<bool(const QString&)> askQuestion;

    ComMenu* MainMenu1 = nullptr;
    QTabBar* TabControl1 = nullptr;
    QFrame* PanelStart = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* PanelProgram = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* ProgramHex = nullptr;
    QPushButton* ProgramErase = nullptr;
    QLineEdit* Edit1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFrame* PanelFuses = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* FuseProg = nullptr;
    QLineEdit* EditFuse = nullptr;

public slots:
    void FormCreate();
    void TabControl1Change();
    void ProgramHexClick();
    void ProgramEraseClick();
    void FuseProgClick();
    void ComClick(int n);  // Com11Click .. COM91Click
    void beenden1Click();
    void ber1Click();

protected:
    void closeEvent(QCloseEvent* event) override;  // FormClose

private:
    void BuildStart(QWidget* page);
    void BuildProgram(QWidget* page);
    void BuildFuses(QWidget* page);
    QString ExecOpenDialog();
    void Message(const QString& text);
    bool Question(const QString& text);
    // After a sequence: a message box with the likely cause and the next
    // step when it failed (noAnswer: what a missing echo means here).
    void TellFailure(IspOutcome outcome, Failure noAnswer);
    // Label1 and ComboBox1 for the part found last (IspPart()).
    void ShowPartOnFusesTab();
};
