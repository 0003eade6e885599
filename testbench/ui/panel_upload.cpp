// The "Upload" tab: a user program from a HEX file through the bootloader.
#include "testbench/ui/form.h"

#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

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
    Memo1->setGeometry(8, 80, 469, 253);
    QFont courier("Courier");
    courier.setStyleHint(QFont::TypeWriter);  // a fixed-pitch font everywhere
    courier.setPixelSize(11);
    Memo1->setFont(courier);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
}

void TForm1::UploadClick() {}
