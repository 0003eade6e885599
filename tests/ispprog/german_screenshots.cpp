// Run by hand: german_screenshots FOLDER. Takes korvaisp's open dialog and
// the message for a broken HEX file through the window's real paths (the
// dialog and the message box run modal; a timer photographs and closes
// them), with Qt's German translations as the program loads them.
#include "frame/german_texts.h"
#include "ispprog/ui/tform1.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTabBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Once the next modal window is up: saves it as name and closes it.
void ShootNextModal(const QString& folder, const QString& name)
{
    QTimer::singleShot(300, [folder, name] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            std::fprintf(stderr, "no modal window for %s\n", qPrintable(name));
            return;
        }
        const QString path = QDir(folder).filePath(name);
        modal->grab().save(path);
        std::printf("%s\n", qPrintable(path));
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: german_screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    if (!InstallGermanTexts()) std::fprintf(stderr, "Qt's German translations are missing\n");

    QFile good("blink.hex"), bad("kaputt.hex");
    good.open(QIODevice::WriteOnly);
    good.write(":0400000001C0FFCF6B\n:00000001FF\n");
    good.close();
    bad.open(QIODevice::WriteOnly);
    bad.write(":0400000001C0FFCF6B\n:04000400FFCF\n:00000001FF\n");
    bad.close();

    TForm1 form;
    form.show();
    form.TabControl1->setCurrentIndex(1);
    QApplication::processEvents();

    // The open dialog as "Programmieren" shows it, then the message for a
    // broken file as the window shows it.
    ShootNextModal(folder, "file-dialog.png");
    form.ProgramHexClick();  // cancelled: nothing loaded
    form.chooseFile = [folder] { return QDir(folder).filePath("kaputt.hex"); };
    ShootNextModal(folder, "hex-message.png");
    form.ProgramHexClick();
    return 0;
}
