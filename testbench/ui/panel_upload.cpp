// The "Upload" tab: a user program from a HEX file through the bootloader.
// The sequence itself is in testbench/core/upload; the handler adds the
// window's parts: Timer1, the Ports tab's boxes, the file dialog, Memo1.
#include "frame/german_texts.h"
#include "frame/failure_advice.h"
#include "frame/first_steps.h"
#include "frame/window_adapters.h"
#include "testbench/core/upload.h"
#include "testbench/ui/form.h"
#include "serial/serial_line.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// OpenDialog1 preset to "*.hex", or the name a test put in for the user.
std::optional<std::string> ChooseFile(TForm1& form)
{
    form.OpenDialog1->selectFile(kUploadFilter);
    if (form.upload_.chooseFile) return form.upload_.chooseFile();
    if (form.OpenDialog1->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = form.OpenDialog1->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return FileLayerName(files.first());
}

}  // namespace

void TForm1::BuildUploadPanel()
{
    Upload = new QPushButton("Hex-Datei laden", PanelUpload);
    Upload->setObjectName("Upload");
    Upload->setGeometry(8, 8, 129, 33);
    Edit6 = new QLineEdit(" ", PanelUpload);
    Edit6->setObjectName("Edit6");
    Edit6->setGeometry(152, 13, 121, 23);
    ProgressBar2 = new QProgressBar(PanelUpload);
    ProgressBar2->setObjectName("ProgressBar2");
    ProgressBar2->setGeometry(8, 52, 469, 17);
    ProgressBar2->setRange(0, 10);
    ProgressBar2->setValue(0);
    ProgressBar2->setTextVisible(false);
    Memo1 = new QPlainTextEdit(PanelUpload);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 80, 469, 261);
    QFont courier = ListingFont();
    courier.setPixelSize(11);
    Memo1->setFont(courier);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    UseHexFilters(*OpenDialog1);
    StartInExamples(*OpenDialog1);
}

void TForm1::UploadClick()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    Timer1->stop();  // its tick would read the bootloader's bytes
    WindowSequenceUi ui(this, Edit6, ProgressBar2, [this](const QString& t) { ShowMessage(t); });
    MemoListing listing(Memo1);
    UploadHooks hooks;
    hooks.untickLineBoxes = [this] {
        CheckBoxDTR->setChecked(false);  // runs CheckBoxDTRClick where it was ticked
        CheckBoxTXD->setChecked(false);
    };
    hooks.chooseFile = [this] { return ChooseFile(*this); };
    const UploadResult result = UploadSequence(ui, &listing, hooks);
    if (result.failedPage >= 0)
        TellFailure(PortOr(Failure::PageAnswer), DescribePageAnswerGerman(result.failedPage, result.answer));
    else if (result.noGreeting)
        TellFailure(PortOr(Failure::NoGreeting));
    else if (ComFault())
        TellFailure(Failure::PortGone);
}
