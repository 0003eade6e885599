// Run by hand under xvfb-run: c_program_screenshots FOLDER. korvaisp's
// "Programmieren" with a C file: the compiler-error box, then the Program
// tab after building and writing blink.c, each with the whole screen.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "frame/german_texts.h"
#include "ispprog/ui/tform1.h"
#include "tests/e2e/shoot_modal.h"

#include <QFile>
#include <QTabBar>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: c_program_screenshots FOLDER\n");
        return 2;
    }
    UseFreshChip("gnd");
    const VirtualBoardScope board(RealClock());
    QApplication app(argc, argv);
    const QString folder = PictureFolder(argv[1]);
    std::filesystem::current_path(folder.toStdString());
    QFile broken("Übung.c");
    broken.open(QIODevice::WriteOnly);
    broken.write("#include <avr/io.h>\n\nint main(void)\n{\n    DDRB = _BV(PB0)\n    for (;;) {}\n}\n");
    broken.close();
    QFile::remove("blink.c");
    QFile::copy(KORVANO_SOURCE_DIR "/examples/blink/blink.c", "blink.c");
    InstallGermanTexts();
    TForm1 form;
    form.show();
    AttachBoardWindow(&form);
    ShootModals(folder, {"korvaisp-c-compiler-error.png"});
    QTimer::singleShot(1500, [&] {
        form.TabControl1->setCurrentIndex(1);
        form.chooseFile = [] { return QString::fromUtf8("Übung.c"); };
        form.ProgramHexClick();
        form.chooseFile = [] { return QString("blink.c"); };
        form.ProgramHexClick();
        QTimer::singleShot(800, [&] {
            ShootScreen(QDir(folder).filePath("korvaisp-c-built.png"));
            app.quit();
        });
    });
    return app.exec();
}
