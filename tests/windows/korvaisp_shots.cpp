// Run by hand under wine with Xvfb (scripts/windows-screenshots):
// korvaisp_shots FOLDER. The whole 1024x768 screen with korvaisp's
// "Program" tab after blink was written on the virtual board (RES at GND),
// the "Virtuelles Board" window beside it.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "frame/german_texts.h"
#include "ispprog/ui/tform1.h"
#include "tests/e2e/shoot_modal.h"

#include <QTabBar>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvaisp_shots FOLDER\n");
        return 2;
    }
    UseFreshChip("gnd");
    const VirtualBoardScope board(RealClock());
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argv[1]);
    if (!InstallGermanTexts()) std::fprintf(stderr, "korvaisp_shots: Qt's German texts are missing\n");
    TForm1 form;
    form.chooseFile = [] { return QString(KORVA_EXAMPLES_DIR "/blink/blink.hex"); };
    form.show();
    AttachBoardWindow(&form);
    ShootModals(folder, {"windows-korvaisp-message.png"});
    QTimer::singleShot(1500, [&] {
        form.TabControl1->setCurrentIndex(1);
        form.ProgramHexClick();
        QTimer::singleShot(1000, [&] {
            ShootScreen(QDir(folder).filePath("windows-korvaisp-program.png"));
            app.quit();
        });
    });
    return app.exec();
}
