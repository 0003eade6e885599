// Run by hand under xvfb-run (a 1024x768 screen): korvatest_screenshots
// FOLDER. korvatest on the virtual board as a learner meets it: the whole
// screen at start, the message after "Bootloader und Fuses" with RES open,
// and after an upload to a chip without bootloader; then, the bootloader
// installed with RES at GND, the message after "RC-Oszillator kalibrieren"
// with the jumper left there.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "frame/german_texts.h"
#include "testbench/ui/form.h"
#include "tests/e2e/shoot_modal.h"

#include <QTabBar>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvatest_screenshots FOLDER\n");
        return 2;
    }
    UseFreshChip("open");
    VirtualBoardScope board(RealClock());
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argv[1]);
    WorkBesideTheBootloaderFile(folder, KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex");
    InstallGermanTexts();
    TForm1 form;
    form.show();
    AttachBoardWindow(&form);
    ShootModals(folder, {"korvatest-install-res-open.png", "korvatest-upload-no-bootloader.png",
                         "korvatest-calibrate-res-gnd.png"});
    QTimer::singleShot(1500, [&] {
        ShootScreen(QDir(folder).filePath("korvatest-1024x768.png"));
        form.TabControl1->setCurrentIndex(TForm1::TabProgram);
        form.ProgramHexClick();
        form.TabControl1->setCurrentIndex(TForm1::TabUpload);
        form.upload_.chooseFile = [] {
            return std::optional<std::string>(KORVANO_SOURCE_DIR "/examples/blink/blink.hex");
        };
        form.UploadClick();
        board.Board().SetResetJumper(ResetJumper::Gnd);
        form.TabControl1->setCurrentIndex(TForm1::TabProgram);
        form.ProgramHexClick();
        form.ButtonKalClick();
        app.quit();
    });
    return app.exec();
}
