// The "Initialisieren" tab: bootloader and fuse installation (chip held in
// reset) and the RC oscillator calibration (chip running).
#include "frame/failure_advice.h"
#include "frame/labels.h"
#include "frame/window_adapters.h"
#include "testbench/core/install.h"
#include "testbench/ui/form.h"
#include "serial/serial_line.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

// Builds one group for work with the chip held in reset and one for work with it running, and
// handles the button in each. Both click handlers turn a click away while a sequence runs, then
// give the core code a WindowSequenceUi tied to this window, the group's edit field and a message
// callback. The outcome that comes back decides what the user is told. The label naming the
// bootloader file is filled while building and again on each install click that gets through.
void TForm1::BuildProgramPanel()
{
    GroupBox1 = new QGroupBox("Reset-Zustand erforderlich (RES - GND)", PanelProgram);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(16, 16, 457, 129);
    ProgramHex = new QPushButton(QString(label::kInstall) + " ", GroupBox1);
    ProgramHex->setObjectName("ProgramHex");
    ProgramHex->setGeometry(16, 32, 185, 33);
    Edit4 = new QLineEdit(" ", GroupBox1);
    Edit4->setObjectName("Edit4");
    Edit4->setGeometry(216, 37, 121, 23);
    ProgressBar1 = new QProgressBar(GroupBox1);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setGeometry(16, 88, 425, 17);
    ProgressBar1->setRange(0, 10);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    LabelBootFile = new QLabel(GroupBox1);
    LabelBootFile->setObjectName("LabelBootFile");
    LabelBootFile->setGeometry(16, 108, 425, 17);
    // Must follow setGeometry, because ShowBootloaderFile shortens the text to the label's current
    // width.
    ShowBootloaderFile(FindBootloaderFile());

    GroupBox2 = new QGroupBox("Run-Zustand erforderlich (RES offen)", PanelProgram);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(16, 168, 457, 97);
    ButtonKal = new QPushButton(label::kCalibrate, GroupBox2);
    ButtonKal->setObjectName("ButtonKal");
    ButtonKal->setGeometry(16, 32, 185, 33);
    Edit5 = new QLineEdit(" ", GroupBox2);
    Edit5->setObjectName("Edit5");
    Edit5->setGeometry(216, 37, 121, 23);
}

void TForm1::ShowBootloaderFile(const BootloaderFile& file)
{
    const QString text = QString::fromStdString(BootloaderFileText(file));
    // The tooltip keeps the full text; the label drops the middle of a long one, so its start and
    // end stay readable.
    LabelBootFile->setToolTip(text);
    LabelBootFile->setText(LabelBootFile->fontMetrics().elidedText(text, Qt::ElideMiddle,
                                                                   LabelBootFile->width()));
}

void TForm1::ProgramHexClick()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    // Which file is written, before anything is sent: the working
    // directory's, else the installed one.
    const BootloaderFile file = FindBootloaderFile();
    // The same file object is shown and installed, so the label can't name a different file from
    // the one handed over.
    ShowBootloaderFile(file);
    WindowSequenceUi ui(this, Edit4, ProgressBar1, [this](const QString& t) { ShowMessage(t); });
    switch (OutcomeOf(InstallBootloader(ui, file))) {
    case InstallOutcome::Done:
    case InstallOutcome::FileRefused:  // already told, with the places searched
        break;
    case InstallOutcome::NoAnswer:
        // PortOr puts a failure of the port itself first; the argument is the cause reported when
        // the port has none.
        TellFailure(PortOr(Failure::NoIspEcho));
        break;
    case InstallOutcome::FuseNoAnswer:
        TellFailure(PortOr(Failure::NoFuseEcho));
        break;
    case InstallOutcome::PortFailed:
        TellFailure(PortOr(Failure::PortGone));
        break;
    case InstallOutcome::WrongPart:
        ShowMessage(QString::fromStdString(WrongPartMessage(IspLastSignature())));
        break;
    }
}

void TForm1::ButtonKalClick()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    // This group has no progress bar, hence the null pointer.
    WindowSequenceUi ui(this, Edit5, nullptr, [this](const QString& t) { ShowMessage(t); });
    if (CalibrateOscillator(ui) == CalibrationOutcome::NoGreeting) {
        ShowMessage(QString::fromStdString(CalibrationNotConfirmedMessage()));
        return;
    }
    // Outcomes other than NoGreeting end here, success included; None is passed when the port
    // reports no failure.
    TellFailure(PortOr(Failure::None));
}
