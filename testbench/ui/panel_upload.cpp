// The "Upload" tab: a user program from a HEX file through the bootloader.
// The sequence itself is in testbench/core/upload; the handler adds the
// window's parts: Timer1, the Ports tab's boxes, the file dialog, Memo1.
#include "frame/failure_advice.h"
#include "frame/hex_dialog.h"
#include "frame/labels.h"
#include "frame/source_build.h"
#include "frame/window_adapters.h"
#include "testbench/core/install.h"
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

// OpenDialog1 preset to the HEX filter and "*.hex", or the name a test put
// in for the user.
std::optional<std::string> ChooseFile(TForm1& form)
{
    PresetHexDialog(*form.OpenDialog1);
    if (form.upload_.chooseFile) return form.upload_.chooseFile();
    const QString file = RunHexDialog(*form.OpenDialog1, TForm1::kToolName);
    if (file.isEmpty()) return std::nullopt;
    return FileLayerName(file);
}

}  // namespace

void TForm1::BuildUploadPanel()
{
    Upload = new QPushButton(label::kLoadHex, PanelUpload);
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
    SetUpHexDialog(*OpenDialog1, kToolName);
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
    // A C file is built for the ATtiny13 at the installation's clock first;
    // a failed build is told and sends nothing, as a cancelled dialog.
    bool built = false;
    hooks.chooseFile = [&]() -> std::optional<std::string> {
        const std::optional<std::string> file = ChooseFile(*this);
        if (!file || !IsCSource(*file)) return file;
        const std::string hex = BuildForWindow(ui, *file, Attiny13(), InstalledClockHz());
        if (hex.empty()) return std::nullopt;
        built = true;
        return hex;
    };
    const UploadResult result = UploadSequence(ui, &listing, hooks);
    if (built && listing.Count() > 0) listing.Append(BuiltForLine(Attiny13(), InstalledClockHz()));
    if (result.failedPage >= 0)
        TellFailure(PortOr(Failure::PageAnswer), DescribePageAnswerGerman(result.failedPage, result.answer));
    else if (result.noGreeting)
        TellFailure(PortOr(Failure::NoGreeting));
    else if (ComFault())
        TellFailure(Failure::PortGone);
}
