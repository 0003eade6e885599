// The board window's program side: port B pins, the input switches on PB3
// and PB4, the PWM value, and the analog inputs ADC2 and ADC3.
#include "board/window/board_window.h"

#include "board/inputs.h"
#include "board/running_chip.h"
#include "board/virtual_board.h"
#include "board/window/show.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

using namespace board_window;

namespace {

constexpr int kCentivolts = 1020;  // the sliders' range, 0 to 10.2 V

QString Volts(double v) { return QString::number(v, 'f', 2).replace('.', ',') + " V"; }

}  // namespace

QWidget* BoardWindow::BuildPortB()
{
    auto* box = new QGroupBox("Port B (laufendes Programm)");
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(3);
    const char* roles[5] = {"MOSI, PWM", "MISO, TX", "SCK, RX", "ADC3", "ADC2"};
    for (int pin = 0; pin < 5; ++pin) {
        g->addWidget(new QLabel(QString("PB%1").arg(pin)), pin, 0);
        g->addWidget(new QLabel(roles[pin]), pin, 1);
        PinDirection[pin] = new QLabel;
        PinDirection[pin]->setObjectName(QString("Direction%1").arg(pin));
        PinDirection[pin]->setMinimumWidth(60);
        g->addWidget(PinDirection[pin], pin, 2);
        PinLevel[pin] = new QLabel;
        PinLevel[pin]->setObjectName(QString("Level%1").arg(pin));
        PinLevel[pin]->setAlignment(Qt::AlignCenter);
        PinLevel[pin]->setMinimumWidth(22);
        g->addWidget(PinLevel[pin], pin, 3);
    }
    SwitchPb3 = new QCheckBox("Schalter an");
    SwitchPb3->setObjectName("SwitchPb3");
    SwitchPb4 = new QCheckBox("Schalter an");
    SwitchPb4->setObjectName("SwitchPb4");
    g->addWidget(SwitchPb3, 3, 4);
    g->addWidget(SwitchPb4, 4, 4);
    connect(SwitchPb3, &QCheckBox::toggled, this, [this](bool on) {
        board_.Inputs().pb3 = on;
        Refresh();
    });
    connect(SwitchPb4, &QCheckBox::toggled, this, [this](bool on) {
        board_.Inputs().pb4 = on;
        Refresh();
    });
    Pwm = new QLabel;
    Pwm->setObjectName("Pwm");
    g->addWidget(Pwm, 5, 0, 1, 5);
    return box;
}

QWidget* BoardWindow::BuildAnalog()
{
    auto* box = new QGroupBox(QString::fromUtf8("Analogeingänge (0 bis 10,2 V)"));
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(3);
    const char* names[2] = {"ADC2 (PB4)", "ADC3 (PB3)"};
    for (int i = 0; i < 2; ++i) {
        const int row = 2 * i;
        g->addWidget(new QLabel(names[i]), row, 0);
        Adc[i] = new QSlider(Qt::Horizontal);
        Adc[i]->setObjectName(i == 0 ? "Adc2" : "Adc3");
        Adc[i]->setRange(0, kCentivolts);
        Adc[i]->setSingleStep(1);
        Adc[i]->setPageStep(51);
        Adc[i]->setMinimumWidth(150);
        g->addWidget(Adc[i], row, 1, 1, 3);
        AdcVolts[i] = new QLabel;
        AdcVolts[i]->setObjectName(i == 0 ? "Adc2Volts" : "Adc3Volts");
        AdcVolts[i]->setMinimumWidth(56);
        g->addWidget(AdcVolts[i], row, 4);

        Shape[i] = new QComboBox;
        Shape[i]->setObjectName(i == 0 ? "Shape2" : "Shape3");
        Shape[i]->addItems({"Gleichspannung", "Sinus", "Dreieck", "Rechteck"});  // WaveShape order
        g->addWidget(Shape[i], row + 1, 1);
        Hz[i] = new QDoubleSpinBox;
        Hz[i]->setObjectName(i == 0 ? "Hz2" : "Hz3");
        Hz[i]->setRange(0, 2000);
        Hz[i]->setDecimals(1);
        Hz[i]->setSuffix(" Hz");
        Hz[i]->setLocale(QLocale(QLocale::German, QLocale::Germany));  // decimal comma, as the labels
        g->addWidget(Hz[i], row + 1, 2);
        Amplitude[i] = new QDoubleSpinBox;
        Amplitude[i]->setObjectName(i == 0 ? "Amplitude2" : "Amplitude3");
        Amplitude[i]->setRange(0, kAdcFullScale / 2);
        Amplitude[i]->setDecimals(2);
        Amplitude[i]->setSingleStep(0.1);
        Amplitude[i]->setPrefix(QString::fromUtf8("± "));
        Amplitude[i]->setSuffix(" V");
        Amplitude[i]->setLocale(QLocale(QLocale::German, QLocale::Germany));
        g->addWidget(Amplitude[i], row + 1, 3, 1, 2);

        // Each change goes to the board at once: the next conversion sees it.
        connect(Adc[i], &QSlider::valueChanged, this, [this, i](int centivolts) {
            Input(i).volts = centivolts / 100.0;
            RefreshAnalog();
        });
        connect(Shape[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            Input(i).shape = static_cast<WaveShape>(index);
            RefreshAnalog();
        });
        connect(Hz[i], &QDoubleSpinBox::valueChanged, this, [this, i](double hz) { Input(i).hz = hz; });
        connect(Amplitude[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) { Input(i).amplitude = v; });
    }
    g->setColumnStretch(1, 1);
    return box;
}

AnalogInput& BoardWindow::Input(int i)
{
    return i == 0 ? board_.Inputs().adc2 : board_.Inputs().adc3;
}

void BoardWindow::RefreshPortB()
{
    BoardInputs& in = board_.Inputs();
    for (auto [box, on] : {std::pair{SwitchPb3, in.pb3}, std::pair{SwitchPb4, in.pb4}}) {
        if (box->isChecked() == on) continue;
        const QSignalBlocker block(box);
        box->setChecked(on);
    }

    RunningChip* runner = board_.Runner();
    const bool running = board_.Powered() && board_.GetResetJumper() == ResetJumper::Open && runner &&
                         runner->What() != ChipRun::Off && runner->What() != ChipRun::Starting;
    if (!running) {
        for (int pin = 0; pin < 5; ++pin) {
            Show(PinDirection[pin], QString::fromUtf8("–"));
            Show(PinLevel[pin], QString::fromUtf8("–"));
            ShowStyle(PinLevel[pin], DarkLampStyle());
        }
        Show(Pwm, "kein Programm läuft");
        return;
    }
    board_.CatchUp();
    const std::uint8_t pins = runner->PinLevels();
    const std::uint8_t ddrb = runner->Ddrb();
    bool outputs[5], levels[5];
    for (int pin = 0; pin < 5; ++pin) {
        outputs[pin] = (ddrb >> pin) & 1;
        levels[pin] = (pins >> pin) & 1;
    }
    const RunningChip& fw = *runner;
    for (int pin = 0; pin < 5; ++pin) {
        Show(PinDirection[pin], outputs[pin] ? "Ausgang" : "Eingang");
        Show(PinLevel[pin], levels[pin] ? "1" : "0");
        ShowStyle(PinLevel[pin], LampStyle(levels[pin]));
    }
    Show(Pwm, fw.PwmOn() ? QString("PWM an PB0: %1 von 255 (%2 %)").arg(fw.Pwm()).arg(std::lround(fw.Pwm() * 100 / 255.0))
                         : QString("PWM aus (Wert %1)").arg(fw.Pwm()));
}

void BoardWindow::RefreshAnalog()
{
    for (int i = 0; i < 2; ++i) {
        const AnalogInput& a = Input(i);
        const int centivolts = static_cast<int>(std::lround(a.volts * 100));
        if (Adc[i]->value() != centivolts) {
            const QSignalBlocker block(Adc[i]);
            Adc[i]->setValue(centivolts);
        }
        if (Shape[i]->currentIndex() != static_cast<int>(a.shape)) {
            const QSignalBlocker block(Shape[i]);
            Shape[i]->setCurrentIndex(static_cast<int>(a.shape));
        }
        for (auto [spin, value] : {std::pair{Hz[i], a.hz}, std::pair{Amplitude[i], a.amplitude}}) {
            if (std::abs(spin->value() - value) < 0.5 * std::pow(10.0, -spin->decimals())) continue;
            const QSignalBlocker block(spin);
            spin->setValue(value);
        }
        const bool wave = a.shape != WaveShape::Dc;
        Hz[i]->setEnabled(wave);
        Amplitude[i]->setEnabled(wave);
        Show(AdcVolts[i], Volts(a.volts));
        AdcVolts[i]->setToolTip(wave ? QString::fromUtf8("Mitte der Kurve") : QString("ADC-Wert %1").arg(AdcCode(a.volts)));
    }
}
