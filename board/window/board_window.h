// "Virtuelles Board": a small window beside a tool that runs on the virtual
// board. It shows what the board holds and lets the user handle it as the
// real board would be handled (reset jumper, unplugging the adapter, the
// chip's input pins and analog inputs). It only reads and sets the
// board's state; it never touches the tool's port. Everything runs on the
// window thread, so a refresh never falls inside a tool's sequence.
#pragma once

#include "board/board_time.h"

#include <QWidget>

#include <array>
#include <string>

class QCheckBox;
class QGroupBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QSlider;
class QTabWidget;
class RegisterView;
class QTimer;
class LogicAnalyzer;
class SpeedBar;
struct AnalogInput;
class VirtualBoard;
struct ChipMemory;

class BoardWindow : public QWidget {
    Q_OBJECT
public:
    explicit BoardWindow(VirtualBoard& board, QWidget* parent = nullptr);

    // Reads the board's state into the controls (the timer does it every
    // kRefreshMs while the window is shown).
    void Refresh();
    QSize sizeHint() const override;
    // "Neuer Chip" was refused: another program has the board open.
    void TellHeldElsewhere();

    static constexpr int kRefreshMs = 200;
    static constexpr int kTraceLines = 14;   // last events shown
    static constexpr int kFaultLines = 50;   // last faults shown

    // Shown while another program has the board open: this window's
    // jumper and adapter are then not the board's, and are disabled.
    QLabel* Elsewhere = nullptr;
    QGroupBox* JumperBox = nullptr;
    QRadioButton* ResGnd = nullptr;
    QRadioButton* ResOpen = nullptr;
    QCheckBox* Unplug = nullptr;
    QLabel* Supply = nullptr;
    std::array<QLabel*, 4> Lines{};          // DTR, TXD, RTS, CTS
    QGroupBox* ChipBox = nullptr;            // "Chip (ATtiny13)": names the part
    QLabel* FlashTitle = nullptr;
    QLabel* ChipStateText = nullptr;
    QLabel* Signature = nullptr;
    QLabel* FuseBytes = nullptr;
    QLabel* FuseText = nullptr;
    std::array<QLabel*, 32> Pages{};
    // Port B while a program runs: direction and level of PB0..PB4, the
    // switches on the input pins PB3 and PB4, the PWM value.
    std::array<QLabel*, 5> PinDirection{};
    std::array<QLabel*, 5> PinLevel{};
    QCheckBox* SwitchPb3 = nullptr;
    QCheckBox* SwitchPb4 = nullptr;
    QLabel* Pwm = nullptr;
    // The analog inputs, [0] ADC2 (PB4) and [1] ADC3 (PB3): the level (or a
    // waveform's centre) in hundredths of a volt, shape, frequency, amplitude.
    std::array<QSlider*, 2> Adc{};
    std::array<QLabel*, 2> AdcVolts{};
    std::array<QComboBox*, 2> Shape{};
    std::array<QDoubleSpinBox*, 2> Hz{};
    std::array<QDoubleSpinBox*, 2> Amplitude{};
    QListWidget* Events = nullptr;
    QLabel* FaultCount = nullptr;
    QListWidget* Faults = nullptr;
    // "Board" (the content above) and the instruments' tabs.
    QTabWidget* Tabs = nullptr;
    LogicAnalyzer* Analyzer = nullptr;   // "Logikanalysator"
    RegisterView* Registers = nullptr;   // "Register": the running chip's I/O registers
    SpeedBar* Speed = nullptr;   // pause, step, slow motion (board/window/speed_bar.h)

signals:
    void closed();

protected:
    void showEvent(QShowEvent* e) override;
    QWidget* content_ = nullptr;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* BuildBoardSide();
    QWidget* BuildChipSide();
    QWidget* BuildTraceSide();
    QWidget* BuildPortB();
    QWidget* BuildAnalog();
    AnalogInput& Input(int i);
    void RefreshPortB();
    void RefreshAnalog();
    void RefreshLines();
    void RefreshChip();
    void RefreshPages(const ChipMemory& mem);   // the flash map, when the flash changed
    void RefreshTrace();

    VirtualBoard& board_;
    QTimer* timer_ = nullptr;
    std::string flashSeen_;          // flash bytes the page map shows
    std::size_t eventsSeen_ = 0;     // events count the list shows
    BoardNs lastEvent_ = -1;
    std::size_t faultsSeen_ = 0;
};
