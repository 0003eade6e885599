#include "board/window/gdb_control.h"

#include "board/gdb_server.h"
#include "board/speed_labels.h"
#include "board/virtual_board.h"
#include "board/window/show.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

using namespace board_window;

GdbControl::GdbControl(VirtualBoard& board, QWidget* parent)
    : QWidget(parent), board_(board), server_(std::make_unique<GdbServer>(board))
{
    setObjectName("GdbControl");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    Serve = new QCheckBox(QString::fromUtf8(label::kGdbServe));
    Serve->setObjectName("GdbServe");
    Serve->setToolTip(QString::fromUtf8("avr-gdb verbindet sich mit \"target remote :PORT\" "
                                        "(nur von diesem Rechner, 127.0.0.1)"));
    Port = new QSpinBox;
    Port->setObjectName("GdbPort");
    Port->setRange(1, 65535);
    Port->setValue(board.GdbPort() ? board.GdbPort() : kDefaultPort);
    State = new QLabel;
    State->setObjectName("GdbState");
    State->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(Serve);
    row->addWidget(Port);
    row->addWidget(State, 1);
    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        server_->Poll();
        if (server_->Connected() != attached_ || server_->Running() != running_) {
            Refresh();
            emit changed();
        }
    });
    connect(Serve, &QCheckBox::toggled, this, &GdbControl::Toggle);
    if (board.GdbPort()) Serve->setChecked(true);
    Refresh();
}

GdbControl::~GdbControl() = default;

void GdbControl::Toggle(bool on)
{
    if (!on) {
        timer_->stop();
        server_->Stop();   // a session is detached: the chip runs on
        Port->setEnabled(true);
        Show(State, QString());
        Refresh();
        emit changed();
        return;
    }
    std::string error;
    if (!server_->Start(Port->value(), error)) {
        const QSignalBlocker b(Serve);
        Serve->setChecked(false);
        board_.GetTrace().Add(board_.Now(), TraceKind::Note, "avr-gdb not served: " + error);
        Show(State, server_->PortInUse()
                        ? QString::fromUtf8("Port %1 ist belegt (ein anderes Programm nutzt ihn): "
                                            "anderen Port w\u00e4hlen").arg(Port->value())
                        : QString::fromUtf8("Port %1 geht nicht: %2").arg(Port->value()).arg(QString::fromStdString(error)));
        return;
    }
    Port->setEnabled(false);
    timer_->start();
    Refresh();
}

void GdbControl::Refresh()
{
    attached_ = server_->Connected();
    running_ = server_->Running();
    if (!server_->Serving()) return;   // a refusal stays shown until the next try
    Show(State, !attached_ ? QString::fromUtf8("wartet auf avr-gdb (127.0.0.1:%1)").arg(server_->Port())
                : running_ ? QString::fromUtf8("avr-gdb verbunden, Chip l\u00e4uft")
                           : QString::fromUtf8("avr-gdb verbunden, h\u00e4lt den Chip an"));
}
