// Run by hand under wine with Xvfb (scripts/windows-screenshots):
// korvatest_shots FOLDER. The whole 1024x768 screen with korvatest on the
// virtual board: an upload before the bootloader is there (its message
// box), the "Initialisieren" tab after the installation (RES at
// GND), then the "Upload" tab after blink was uploaded through the
// bootloader (RES opened in the "Virtuelles Board" window). Message boxes
// that come up are photographed too and closed.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "board/window/board_window.h"
#include "frame/german_texts.h"
#include "testbench/ui/form.h"
#include "tests/e2e/shoot_modal.h"

#include <QRadioButton>
#include <QTabBar>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvatest_shots FOLDER\n");
        return 2;
    }
    UseFreshChip("gnd");
    const VirtualBoardScope board(RealClock());
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argv[1]);
    WorkBesideTheBootloaderFile(folder, KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex");
    if (!InstallGermanTexts()) std::fprintf(stderr, "korvatest_shots: Qt's German texts are missing\n");
    TForm1 form;
    form.show();
    BoardWindow* boardWindow = AttachBoardWindow(&form);
    ShootModals(folder, {"windows-korvatest-message-1.png", "windows-korvatest-message-2.png"});
    form.upload_.chooseFile = [] {
        return std::optional<std::string>(KORVANO_SOURCE_DIR "/examples/blink/blink.hex");
    };
    QTimer::singleShot(1500, [&] {
        // First an upload to the fresh chip, which has no bootloader yet:
        // its message box is the first picture of a box.
        if (boardWindow) boardWindow->ResOpen->click();
        form.TabControl1->setCurrentIndex(TForm1::TabUpload);
        form.UploadClick();
        if (boardWindow) boardWindow->ResGnd->click();
        form.TabControl1->setCurrentIndex(TForm1::TabProgram);
        form.ProgramHexClick();
        QTimer::singleShot(1000, [&] {
            ShootScreen(QDir(folder).filePath("windows-korvatest-install.png"));
            if (boardWindow) boardWindow->ResOpen->click();
            form.TabControl1->setCurrentIndex(TForm1::TabUpload);
            form.UploadClick();
            QTimer::singleShot(1000, [&] {
                ShootScreen(QDir(folder).filePath("windows-korvatest-upload.png"));
                app.quit();
            });
        });
    });
    return app.exec();
}
