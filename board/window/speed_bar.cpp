#include "board/window/speed_bar.h"

#include "board/running_chip.h"
#include "board/speed_labels.h"
#include "board/virtual_board.h"
#include "board/window/gdb_control.h"
#include "board/window/show.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace board_window;

namespace {

// The slowings' names, in BoardSpeed::kSlowings' order.
const char* const kSlowingNames[] = {label::kRealTime, "1/10", "1/100", "1/1000"};

QString SlowingName(int slowing)
{
    for (std::size_t i = 0; i < BoardSpeed::kSlowings.size(); ++i)
        if (BoardSpeed::kSlowings[i] == slowing) return QString::fromUtf8(kSlowingNames[i]);
    return QString::number(slowing);
}

constexpr const char* kNeedsProgram =
    "Nur w\u00e4hrend der Chip ein Programm ausf\u00fchrt (Versorgung an, RES offen)";

}  // namespace

SpeedBar::SpeedBar(VirtualBoard& board, QWidget* parent) : QWidget(parent), board_(board)
{
    setObjectName("SpeedBar");
    auto* row = new QGridLayout(this);
    row->setContentsMargins(6, 4, 6, 0);
    PauseButton = new QPushButton(QString::fromUtf8(label::kPause));
    PauseButton->setObjectName("Pause");
    PauseButton->setCheckable(true);
    PauseButton->setToolTip("H\u00e4lt den Chip an: die Zeit des Boards steht still");
    StepButton = new QPushButton(QString::fromUtf8(label::kStep));
    StepButton->setObjectName("Step");
    StepButton->setToolTip("F\u00fchrt genau einen Befehl aus und h\u00e4lt wieder an");
    PortButton = new QPushButton(QString::fromUtf8(label::kRunToPortChange));
    PortButton->setObjectName("RunToPortChange");
    PortButton->setToolTip(QString::fromUtf8("L\u00e4uft weiter und h\u00e4lt direkt nach dem Befehl an, "
                                             "der PORTB oder DDRB \u00e4ndert"));
    Slowing = new QComboBox;
    Slowing->setObjectName("Slowing");
    for (const char* name : kSlowingNames) Slowing->addItem(QString::fromUtf8(name));
    Slowing->setToolTip(QString::fromUtf8("Zeitlupe: so viel langsamer als in Wirklichkeit"));
    State = new QLabel;
    State->setObjectName("SpeedState");
    // Two short rows: the window must fit beside a tool on 1024 x 768.
    row->addWidget(PauseButton, 0, 0);
    row->addWidget(StepButton, 0, 1);
    row->addWidget(PortButton, 0, 2);
    row->addWidget(new QLabel("Tempo:"), 1, 0, Qt::AlignRight);
    row->addWidget(Slowing, 1, 1);
    State->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(State, 1, 2, 1, 2);
    row->setColumnStretch(3, 1);
    Gdb = new GdbControl(board, this);
    row->addWidget(Gdb, 2, 0, 1, 4);
    connect(Gdb, &GdbControl::changed, this, &SpeedBar::changed);

    connect(PauseButton, &QPushButton::clicked, this, [this](bool on) {
        if (on)
            board_.Pause();
        else
            board_.Resume();
        emit changed();
    });
    connect(StepButton, &QPushButton::clicked, this, [this] {
        std::string why;
        board_.Step(why);   // enabled only while a program runs
        emit changed();
    });
    connect(PortButton, &QPushButton::clicked, this, [this] {
        std::string why;
        board_.RunToPortChange(why);
        emit changed();
    });
    connect(Slowing, &QComboBox::activated, this, [this](int index) {
        board_.SetSlowing(BoardSpeed::kSlowings[static_cast<std::size_t>(index)]);
        emit changed();
    });
    Refresh();
}

void SpeedBar::Refresh()
{
    const BoardSpeed& speed = board_.Speed();
    if (PauseButton->isChecked() != speed.Paused()) PauseButton->setChecked(speed.Paused());
    PauseButton->setText(QString::fromUtf8(speed.Paused() ? label::kResume : label::kPause));
    for (std::size_t i = 0; i < BoardSpeed::kSlowings.size(); ++i)
        if (BoardSpeed::kSlowings[i] == speed.Slowing() && Slowing->currentIndex() != static_cast<int>(i))
            Slowing->setCurrentIndex(static_cast<int>(i));
    const RunningChip* runner = board_.Runner();
    const ChipRun run = runner ? runner->What() : ChipRun::Off;
    const bool runs = board_.Powered() && board_.GetResetJumper() == ResetJumper::Open &&
                      (run == ChipRun::Running || run == ChipRun::Sleeping || run == ChipRun::Starting);
    StepButton->setEnabled(runs);
    PortButton->setEnabled(runs);
    const QString needs = QString::fromUtf8(kNeedsProgram);
    StepButton->setToolTip(runs ? QString::fromUtf8("F\u00fchrt genau einen Befehl aus und h\u00e4lt wieder an") : needs);
    QString text;
    if (speed.Paused() && runs && run != ChipRun::Starting)
        text = QString::asprintf("angehalten, PC 0x%03X", runner->Pc());
    else if (speed.Paused())
        text = "angehalten";
    else
        text = speed.Slowing() == 1 ? QString::fromUtf8("l\u00e4uft in Echtzeit")
                                    : QString::fromUtf8("l\u00e4uft in Zeitlupe %1").arg(SlowingName(speed.Slowing()));
    Show(State, text);
}
