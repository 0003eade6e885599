// Pictures of the Interface and Scope tabs as the user sees them, on the
// fake board and on the virtual board's firmware: screenshots FOLDER writes
// korvatest-interface.png, korvatest-scope.png and korvatest-scope-board.png
// there. Not a test; run by hand.
#include "board/board_port.h"
#include "serial/serial_line.h"
#include "testbench/ui/form.h"
#include "tests/interface/fake_board.h"
#include "tests/support/virtual_board_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A two-channel shot of the virtual board's firmware with its default
// inputs (a 10 Hz sine on ADC2, a 50 Hz triangle on ADC3).
bool BoardShot(const QString& file)
{
    VirtualBoardFixture<> rig;
    rig.RefuseRealDevices();
    VirtualBoard& board = *rig.board;
    ChipMemory& m = board.GetChip().Memory();
    m.flash[0] = 0x09;  // a user program: the firmware runs
    m.flash[1] = 0xC0;
    m.fuseLow = 0x79;
    m.fuseHigh = 0xEB;
    board.SetResetJumper(ResetJumper::Open);
    TForm1 form;
    form.show();
    Delay(100);
    form.TabControl1->setCurrentIndex(TForm1::TabScope);
    form.Button5->click();
    const bool ok = form.grab().save(file);
    return ok;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir dir;  // the settings file goes there
    QDir::setCurrent(dir.path());
    QLocale::setDefault(QLocale(QLocale::German));

    bool ok = true;
    {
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
    ok = form.grab().save(folder + "/korvatest-interface.png") && ok;

    form.TabControl1->setCurrentIndex(TForm1::TabScope);
    std::vector<int> bytes;
    for (int i = 0; i < 31; ++i) bytes.insert(bytes.end(), {128 + (i * 8) % 96, 40 + (i % 2) * 60});
    board.Answer(0x65, bytes);
    form.Button5->click();
    ok = form.grab().save(folder + "/korvatest-scope.png") && ok;
    }
    ok = BoardShot(folder + "/korvatest-scope-board.png") && ok;
    std::printf("%s\n", ok ? "written" : "could not write the pictures");
    return ok ? 0 : 1;
}
