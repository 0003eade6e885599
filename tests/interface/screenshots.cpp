// Pictures of the Interface and Scope tabs as the user sees them, on the
// fake board: screenshots FOLDER writes korvatest-interface.png and
// korvatest-scope.png there. Not a test; run by hand.
#include "testbench/ui/form.h"
#include "tests/interface/fake_board.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int n = 1; n <= 9; ++n)  // never a real device, whatever the environment says
        qputenv(QString("KORVANO_COM%1").arg(n).toLatin1(), "virtual");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir dir;  // the settings file goes there
    QDir::setCurrent(dir.path());
    QLocale::setDefault(QLocale(QLocale::German));

    FakeBoard board;
    TForm1 form;
    form.show();
    form.TabControl1->setCurrentIndex(TForm1::TabInterface);
    form.CheckBox2->setChecked(true);
    form.CheckBox4->setChecked(true);
    form.ScrollBar1->setValue(128);
    board.Answer(0x20, {0x19});
    board.Answer(0x38, {0x01, 0x55});
    board.Answer(0x39, {0x02, 0x00});
    form.Timer2Timer();
    bool ok = form.grab().save(folder + "/korvatest-interface.png");

    form.TabControl1->setCurrentIndex(TForm1::TabScope);
    std::vector<int> bytes;
    for (int i = 0; i < 31; ++i) bytes.insert(bytes.end(), {128 + (i * 8) % 96, 40 + (i % 2) * 60});
    board.Answer(0x65, bytes);
    form.Button5->click();
    ok = form.grab().save(folder + "/korvatest-scope.png") && ok;
    std::printf("%s\n", ok ? "written" : "could not write the pictures");
    return ok ? 0 : 1;
}
