// Run by hand under xvfb-run: korvaisp_screenshots FOLDER. The message
// after korvaisp's "Löschen" with RES open, with the whole screen; then
// with RES at GND the Fuses tab after "4.8 MHz" was written (the box shows
// "4,8 MHz"), the message for a text that names no preset, and the
// question before programming over korvatest's bootloader.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "frame/german_texts.h"
#include "isp/flash_image.h"
#include "ispprog/ui/tform1.h"
#include "tests/e2e/shoot_modal.h"

#include <QComboBox>
#include <QTabBar>

#include <algorithm>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvaisp_screenshots FOLDER\n");
        return 2;
    }
    UseFreshChip("open");
    VirtualBoardScope board(RealClock());
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argv[1]);
    InstallGermanTexts();
    TForm1 form;
    form.show();
    AttachBoardWindow(&form);
    ShootModals(folder, {"korvaisp-erase-res-open.png", "korvaisp-fuses-unknown-preset.png",
                         "korvaisp-program-over-bootloader.png"});
    QTimer::singleShot(1500, [&] {
        form.TabControl1->setCurrentIndex(1);
        form.ProgramEraseClick();
        VirtualBoard& b = board.Board();
        b.SetResetJumper(ResetJumper::Gnd);
        form.TabControl1->setCurrentIndex(2);
        form.ComboBox1->setEditText("4.8 MHz");
        form.FuseProgClick();
        QTimer::singleShot(500, [&] {
            ShootScreen(QDir(folder).filePath("korvaisp-fuses-point.png"));
            form.ComboBox1->setEditText("4.8");
            form.FuseProgClick();
            // The chip holds korvatest's bootloader; korvaisp is to program blink.
            if (LoadHexFile(KORVANO_SOURCE_DIR "/examples/bootloader/VTQT417.hex", nullptr).ok)
                std::copy(FlashImage, FlashImage + 1024, b.GetChip().Memory().flash.begin());
            form.TabControl1->setCurrentIndex(1);
            form.chooseFile = [] { return QString(KORVANO_SOURCE_DIR "/examples/blink/blink.hex"); };
            form.ProgramHexClick();
            app.quit();
        });
    });
    return app.exec();
}
