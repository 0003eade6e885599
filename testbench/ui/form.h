// korvatest's one window: the COM menu, a tab strip with eight tabs over
// eight panels, and two timers. Every action is a handler on the window's
// thread. Each panel is built and handled in its own file:
//   form.cpp             creation, tab switch, menu, signal connections
//   panel_start.cpp      Start (the board picture)
//   panel_program.cpp    Initialisieren (bootloader, fuses, RC calibration)
//   panel_power_ports.cpp Power and Ports
//   panel_upload.cpp, panel_terminal.cpp, panel_interface.cpp, panel_scope.cpp
#pragma once

#include "frame/failure_advice.h"
#include "testbench/ui/interface_state.h"
#include "testbench/ui/terminal_state.h"
#include "testbench/ui/upload_state.h"

#include <QFrame>
#include <QMainWindow>

struct BootloaderFile;
class ComMenu;
class PaintBox;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabBar;
class QTimer;
class Shape;
struct ScopeShot;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the controls, connects them and runs FormCreate.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The tool's name: its settings file, its message boxes.
    static constexpr const char* kToolName = "korvatest";
    static constexpr int kClientWidth = 493;
    static constexpr int kClientHeight = 383;

    // Tab indices.
    enum Tab { TabStart, TabProgram, TabPower, TabUpload, TabPorts, TabTerminal, TabInterface, TabScope };

    // Modal message box with an OK button (ShowMessage).
    virtual void ShowMessage(const QString& text);
    // After a sequence that failed: the likely cause and the next step.
    void TellFailure(Failure failure, const std::string& detail = "");

    // --- Handlers -------------------------------------------------------
    void FormCreate();
    void TabControl1Change();
    void ComClick(int n);  // Com11Click .. COM91Click
    void beenden1Click();
    void ber1Click();
    // Initialisieren
    void ProgramHexClick();
    void ShowBootloaderFile(const BootloaderFile& file);
    void ButtonKalClick();
    // Power and Ports
    void Button1Click();
    void Button2Click();
    void Button6Click();
    void CheckBoxTXDClick();
    void CheckBoxDTRClick();
    // Upload
    void UploadClick();
    // Terminal
    void Memo1OnkeyPress(QChar key);
    void ShowByteLineResult(const ByteLine& line);
    void Memo3OnkeyPress(QChar key);
    void Timer1Timer();
    void ClearClick();
    void DTRselClick();
    void RTSselClick();
    void TXDselClick();
    void BaudSelChange();
    // Interface and Scope
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void CheckBox6Click();
    void ScrollBar1Change();
    void Button3Click();
    void Timer2Timer();
    void Button4Click();
    void Button5Click();

    // --- Window ---------------------------------------------------------
    ComMenu* MainMenu1 = nullptr;
    QTabBar* TabControl1 = nullptr;
    QWidget* TabPane = nullptr;  // the area under the tabs that holds the panels
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    QFrame* PanelStart = nullptr;
    QFrame* PanelProgram = nullptr;
    // The Power tab's panel; its object name stays "PanelFuses", the name
    // the window has always given it.
    QFrame* PanelPower = nullptr;
    QFrame* PanelUpload = nullptr;
    QFrame* PanelPorts = nullptr;
    QFrame* PanelTerminal = nullptr;
    QFrame* PanelInterface = nullptr;
    QFrame* PanelOszi = nullptr;

    // Start
    QLabel* Image1 = nullptr;

    // Initialisieren
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* ProgramHex = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLabel* LabelBootFile = nullptr;  // which bootloader file the installation uses
    QGroupBox* GroupBox2 = nullptr;
    QPushButton* ButtonKal = nullptr;
    QLineEdit* Edit5 = nullptr;

    // Power
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button6 = nullptr;

    // Ports
    QCheckBox* CheckBoxTXD = nullptr;
    QCheckBox* CheckBoxDTR = nullptr;
    QCheckBox* CheckBoxCTS = nullptr;
    Shape* Shape1 = nullptr;
    Shape* Shape2 = nullptr;
    Shape* Shape3 = nullptr;
    Shape* Shape4 = nullptr;

    // Upload
    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QPushButton* Upload = nullptr;
    QLineEdit* Edit6 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

    // Terminal
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QPlainTextEdit* MemoBinOut = nullptr;
    QLabel* BytesHint = nullptr;  // under MemoBinOut: what it takes, or why a line was not sent
    QPlainTextEdit* MemoBinIn = nullptr;
    QPlainTextEdit* MemoTextOut = nullptr;
    QPlainTextEdit* MemoTextIn = nullptr;
    QComboBox* BaudSel = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* DTRsel = nullptr;
    QCheckBox* RTSsel = nullptr;
    QCheckBox* TXDsel = nullptr;
    QCheckBox* CTSin = nullptr;
    QPushButton* Clear = nullptr;

    // Interface
    QLabel* Label7 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QLabel* Label13 = nullptr;
    QPushButton* Button3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // ddrb.0
    QCheckBox* CheckBox2 = nullptr;  // ddrb.3
    QCheckBox* CheckBox3 = nullptr;  // ddrb.4
    QCheckBox* CheckBox4 = nullptr;  // portb.0
    QCheckBox* CheckBox5 = nullptr;  // portb.3
    QCheckBox* CheckBox6 = nullptr;  // portb.4
    QCheckBox* CheckBox7 = nullptr;  // pinb.0
    QCheckBox* CheckBox8 = nullptr;  // pinb.3
    QCheckBox* CheckBox9 = nullptr;  // pinb.4
    QLineEdit* Edit2 = nullptr;      // ADC2
    QLineEdit* Edit3 = nullptr;      // ADC3
    QLabel* Label12 = nullptr;       // "ADC3"
    QLabel* Label15 = nullptr;       // "ADC2"
    // Shown while the firmware does not answer (Interface, Scope): what that
    // means and what to do; hidden once it answers.
    QLabel* InterfaceNote = nullptr;
    QLabel* ScopeNote = nullptr;
    static const char* const kNoFirmwareAnswer;
    // What the note says: the port's failure when there is one (none open,
    // held by another program, failed), else the firmware's silence.
    QString NoAnswerNote(const char* silence) const;
    void ShowScopeNote(const ScopeShot& shot);

    // Scope
    PaintBox* PaintBox1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;

    // State each panel's code keeps for itself (the Scope panel keeps its
    // shot on the paint box's canvas).
    UploadState upload_;
    TerminalState terminal_;
    InterfaceState interface_;

protected:
    void closeEvent(QCloseEvent* event) override;  // FormClose

private:
    QFrame* NewPanel();
    void BuildStartPanel();
    void BuildProgramPanel();
    void BuildPowerPanel();
    void BuildPortsPanel();
    void BuildUploadPanel();
    void BuildTerminalPanel();
    void BuildInterfacePanel();
    void BuildScopePanel();
    void ConnectSignals();
    void ShowPanel(QFrame* panel);
};
