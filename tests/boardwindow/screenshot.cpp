// A picture of the "Virtuelles Board" window for the README: a learner's
// path on the virtual board with korvatest's own sequences: the bootloader
// and fuses by ISP (RES at GND), RES opened, the calibration, blink
// uploaded through the bootloader, and blink running for a few seconds.
// board_window_screenshot FILE.png [BAR.png]: with BAR.png also the speed
// bar after blink was paused at 1/100 and stepped once. Not a test; run by
// hand.
#include "board/board_port.h"
#include "board/window/board_window.h"
#include "board/window/speed_bar.h"
#include "serial/serial_line.h"
#include "testbench/core/install.h"
#include "testbench/core/upload.h"
#include "tests/support/virtual_board_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: board_window_screenshot FILE.png [BAR.png]\n");
        return 2;
    }
    VirtualBoardFixture<> rig;
    VirtualBoard& board = *rig.board;
    TimeInit();
    if (rig.Open("COM1:38400,N,8,1", 300) != 1) return 1;
    BoardWindow window(board);
    window.show();

    SilentUi ui;
    window.ResGnd->click();
    SetRts(1);
    SetDtr(1);
    InstallBootloader(ui, KORVA_EXAMPLES_DIR "/bootloader/VTQT417.hex");
    window.ResOpen->click();
    Delay(100);
    CalibrateOscillator(ui);
    UploadSequence(ui, nullptr, std::optional<std::string>(KORVA_EXAMPLES_DIR "/blink/blink.hex"));
    Delay(2750);   // blink: PB0 on, off, on ... every 500 ms
    window.Refresh();
    QApplication::sendPostedEvents();  // the layouts follow the texts set on the way
    window.resize(window.sizeHint());
    QApplication::processEvents();  // the new size reaches the scroll area
    bool ok = window.grab().save(QString::fromLocal8Bit(argv[1]));
    if (argc == 3) {
        board.SetSlowing(100);
        window.Speed->PauseButton->click();
        window.Speed->StepButton->click();
        window.Refresh();
        QApplication::processEvents();
        ok = ok && window.Speed->grab().save(QString::fromLocal8Bit(argv[2]));
    }
    std::printf("%s\n", ok ? "written" : "could not write the picture");
    return ok ? 0 : 1;
}
