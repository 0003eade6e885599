// The "Interface" tab: the board firmware's port, PWM and ADC commands.
#include "frame/busy_window.h"
#include "serial/serial_line.h"
#include "testbench/core/board_commands.h"
#include "testbench/ui/form.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>

void TForm1::BuildInterfacePanel()
{
    Label7 = new QLabel("PWM am Ausgang B0", PanelInterface);
    Label7->setObjectName("Label7");
    Label7->move(16, 16);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, PanelInterface);
    ScrollBar1->setObjectName("ScrollBar1");
    ScrollBar1->setRange(0, 255);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(1);
    ScrollBar1->setValue(0);
    ScrollBar1->setGeometry(16, 36, 361, 17);
    Label13 = new QLabel("0", PanelInterface);
    Label13->setObjectName("Label13");
    Label13->setGeometry(392, 36, 41, 17);
    Button3 = new QPushButton("PWM initialisieren ", PanelInterface);
    Button3->setObjectName("Button3");
    Button3->setGeometry(16, 64, 137, 25);
    Button3->hide();

    // Three rows by pin (bit 0, 3, 4), three columns (ddrb, portb, pinb).
    QCheckBox** boxes[9] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5,
                            &CheckBox6, &CheckBox7, &CheckBox8, &CheckBox9};
    const char* captions[9] = {"ddrb.0",  "ddrb.3",  "ddrb.4", "portb.0", "portb.3",
                               "portb.4", "pinb.0", "pinb.3", "pinb.4"};
    for (int i = 0; i < 9; ++i) {
        auto* b = new QCheckBox(captions[i], PanelInterface);
        b->setObjectName(QString("CheckBox%1").arg(i + 1));
        b->setGeometry(16 + 88 * (i / 3), 112 + 32 * (i % 3), 81, 17);
        *boxes[i] = b;
    }

    QFont tenPoint = font();
    tenPoint.setPointSize(10);
    auto adc = [&](QLabel*& label, const char* labelName, const char* text, QLineEdit*& edit,
                   const char* editName, int y) {
        label = new QLabel(text, PanelInterface);
        label->setObjectName(labelName);
        label->setGeometry(296, y + 3, 41, 17);
        edit = new QLineEdit(" ", PanelInterface);
        edit->setObjectName(editName);
        edit->setFont(tenPoint);
        edit->setGeometry(336, y, 105, 24);
    };
    adc(Label12, "Label12", "ADC3", Edit3, "Edit3", 141);  // level with bit 3
    adc(Label15, "Label15", "ADC2", Edit2, "Edit2", 173);  // level with bit 4

    InterfaceNote = new QLabel(QString::fromUtf8(kNoFirmwareAnswer), PanelInterface);
    InterfaceNote->setObjectName("InterfaceNote");
    InterfaceNote->setWordWrap(true);
    InterfaceNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    InterfaceNote->setStyleSheet("QLabel { color: #a00; }");
    InterfaceNote->setGeometry(16, 216, 440, 112);
    InterfaceNote->hide();
}

QString TForm1::NoAnswerNote(const char* silence) const
{
    const Failure port = PortOr(Failure::None);
    if (port == Failure::None) return QString::fromUtf8(silence);
    std::string detail;
    if (port == Failure::PortGone) detail = ComFaultReason();
    return QString::fromStdString("Keine Antwort: " + FailureAdvice(port, detail));
}

const char* const TForm1::kNoFirmwareAnswer =
    "Keine Antwort von der Test-Firmware: Die Werte oben w\u00e4ren erfunden und werden nicht "
    "angezeigt. Auf dem Chip l\u00e4uft ein anderes Programm, oder der Chip ist im Reset (Jumper auf "
    "RES an GND). Laden Sie die Firmware (firmware.hex aus dem Ordner examples/firmware) auf der "
    "Registerkarte \"Upload\" hoch und stecken Sie den Jumper auf RES offen.";

namespace {

OutputBoxes BoxStates(const TForm1& f)
{
    return {f.CheckBox1->isChecked(), f.CheckBox2->isChecked(), f.CheckBox3->isChecked(),
            f.CheckBox4->isChecked(), f.CheckBox5->isChecked(), f.CheckBox6->isChecked()};
}

// " 3,39 V" with the decimal separator of the user's settings.
QString VoltsField(double volts)
{
    return QString::fromStdString(VoltsText(volts, '.')).replace('.', QLocale().decimalPoint());
}

}  // namespace

// ddrb boxes: DDRB from the three boxes, then both registers, DDRB first.
void TForm1::CheckBox1Click()
{
    DdrbBoxClick(BoxStates(*this), interface_.ddrbValue, interface_.portbValue);
}
void TForm1::CheckBox2Click() { CheckBox1Click(); }
void TForm1::CheckBox3Click() { CheckBox1Click(); }

// portb boxes: PORTB from the three boxes, then both registers, PORTB first.
void TForm1::CheckBox4Click()
{
    PortbBoxClick(BoxStates(*this), interface_.portbValue, interface_.ddrbValue);
}
void TForm1::CheckBox5Click() { CheckBox4Click(); }
void TForm1::CheckBox6Click() { CheckBox4Click(); }

void TForm1::ScrollBar1Change()
{
    Label13->setText(QString::number(ScrollBar1->value()));
    SendPwm(ScrollBar1->value());
}

// Hidden "PWM initialisieren ": ticking ddrb.0 sends both registers.
void TForm1::Button3Click()
{
    SendPwmInit();
    CheckBox1->setChecked(true);
    SendPwm(ScrollBar1->value());
}

// The poll processes no messages, so nothing the user does runs inside it;
// and it does not hold the window: a click that arrives meanwhile waits in
// the window system's queue and runs right after the tick, as it would
// with no poll at all.
void TForm1::Timer2Timer()
{
    if (BusyWindow::IsBusy(this)) return;  // a tick never runs inside a sequence
    const InterfacePoll in = PollInterface();
    // No answer: no made-up pins or volts, but what happened.
    const int pinb = in.answered ? in.pinb : 0;
    CheckBox7->setChecked(PortBit0(pinb));
    CheckBox8->setChecked(PortBit3(pinb));
    CheckBox9->setChecked(PortBit4(pinb));
    Edit2->setText(in.answered ? VoltsField(in.adc2) : QString(" keine Antwort"));
    Edit3->setText(in.answered ? VoltsField(in.adc3) : QString(" keine Antwort"));
    if (!in.answered) InterfaceNote->setText(NoAnswerNote(kNoFirmwareAnswer));
    InterfaceNote->setVisible(!in.answered);
}
