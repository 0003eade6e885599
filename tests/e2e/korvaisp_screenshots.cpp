// Run by hand under xvfb-run: korvaisp_screenshots FOLDER. The message
// after korvaisp's "Löschen" with RES open, with the whole screen.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "frame/german_texts.h"
#include "ispprog/ui/tform1.h"
#include "tests/e2e/shoot_modal.h"

#include <QTabBar>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvaisp_screenshots FOLDER\n");
        return 2;
    }
    UseFreshChip("open");
    const VirtualBoardScope board(RealClock());
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argv[1]);
    InstallGermanTexts();
    TForm1 form;
    form.show();
    AttachBoardWindow(&form);
    ShootModals(folder, {"korvaisp-erase-res-open.png"});
    QTimer::singleShot(1500, [&] {
        form.TabControl1->setCurrentIndex(1);
        form.ProgramEraseClick();
        app.quit();
    });
    return app.exec();
}
