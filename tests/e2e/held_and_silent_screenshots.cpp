// Run by hand under xvfb-run (a 1024x768 screen):
// held_and_silent_screenshots FOLDER. korvatest started while another
// program holds the board (the message at once, the board window's note),
// then, the board free again with the chip in reset, the Interface and the
// Scope tab without an answer from the firmware.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "frame/german_texts.h"
#include "testbench/ui/form.h"
#include "tests/e2e/shoot_modal.h"

#include <QPushButton>
#include <QTabBar>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: held_and_silent_screenshots FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argv[1]);
    WorkBesideTheBootloaderFile(folder, KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex");
    // One chip file for both: the other program's board holds it first.
    const std::string state = QDir(folder).filePath("held-chip.txt").toStdString();
    std::filesystem::remove(state);
    setenv("KORVANO_BOARD_STATE", state.c_str(), 1);
    setenv("KORVANO_BOARD_RESET", "gnd", 1);
    VirtualBoard other(RealClock());
    std::string error;
    other.UseStateFile(state, error);
    int otherPort = other.Attach(error);
    const VirtualBoardScope board(RealClock());
    InstallGermanTexts();
    TForm1 form;
    form.show();
    AttachBoardWindow(&form);
    ShootModals(folder, {"korvatest-board-held-elsewhere.png"});
    QTimer::singleShot(2500, [&] {
        other.Detach(otherPort);   // the other program ends
        otherPort = 0;
        form.ComClick(1);
        form.TabControl1->setCurrentIndex(TForm1::TabInterface);   // the chip stays in reset (RES an GND)
    });
    QTimer::singleShot(5000, [&] {
        ShootScreen(QDir(folder).filePath("korvatest-interface-no-answer.png"));
        form.TabControl1->setCurrentIndex(TForm1::TabScope);
        form.Button4->click();
        QTimer::singleShot(500, [&] {
            ShootScreen(QDir(folder).filePath("korvatest-scope-no-answer.png"));
            app.quit();
        });
    });
    return app.exec();
}
