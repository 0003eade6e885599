// A picture of the "Virtuelles Board" window for the README: a learner's
// path on the virtual board with korvatest's own sequences: the bootloader
// and fuses by ISP (RES at GND), RES opened, the calibration, blink
// uploaded through the bootloader, and blink running for a few seconds.
// board_window_screenshot FILE.png [analyzer [WxH] | register | bar BAR.png]. Not a test;
// run by hand. With "analyzer" the "Logikanalysator" tab, paused, the
// cursors on one of blink's periods, in a window of W x H (the board
// window's size beside a tool on a small screen) instead of the content's
// own; with "register" the "Register" tab with the kit's PWM example
// running, at the size the window has beside a tool on a 1024 x 768 screen.
// With "bar BAR.png" also the speed bar after blink was paused at 1/100 and
// stepped once, in BAR.png.
#include "board/board_port.h"
#include "board/pin_analysis.h"
#include "board/window/board_window.h"
#include "board/window/logic_analyzer.h"
#include "board/window/register_view.h"
#include "isp/flash_image.h"
#include "board/window/speed_bar.h"
#include "serial/serial_line.h"
#include "testbench/core/install.h"
#include "testbench/core/upload.h"
#include "tests/support/virtual_board_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string mode = argc >= 3 ? argv[2] : "";
    const bool analyzer = mode == "analyzer", registers = mode == "register", bar = mode == "bar";
    int width = 0, height = 0;
    if ((argc != 2 && !analyzer && !registers && !bar) || argc > 4 || (registers && argc != 3) ||
        (bar && argc != 4) || (analyzer && argc == 4 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2)) {
        std::fprintf(stderr, "usage: board_window_screenshot FILE.png [analyzer [WxH] | register | bar BAR.png]\n");
        return 2;
    }
    VirtualBoardFixture<> rig;
    VirtualBoard& board = *rig.board;
    TimeInit();
    if (rig.Open("COM1:38400,N,8,1", 300) != 1) return 1;
    BoardWindow window(board);
    window.show();

    if (registers) {
        ChipMemory& mem = board.GetChip().Memory();
        if (!LoadHexFile(KORVA_EXAMPLES_DIR "/pwm/pwm.hex", nullptr).ok) return 1;
        std::copy(FlashImage, FlashImage + kFlashSize, mem.flash.begin());
        mem.fuseLow = 0x79;
        window.ResOpen->click();
        SetRts(1);
        SetDtr(1);
        window.Tabs->setCurrentWidget(window.Registers);
        Delay(1000);
        window.Refresh();
        Delay(4);   // OCR0A's next step: highlighted
        window.Refresh();
        window.resize(512, 740);
        QApplication::processEvents();   // the new size, then the rows' heights at it
        QApplication::processEvents();
        const bool ok = window.grab().save(QString::fromLocal8Bit(argv[1]));
        std::printf("%s\n", ok ? "written" : "could not write the picture");
        return ok ? 0 : 1;
    }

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
    if (analyzer) {
        window.Tabs->setCurrentIndex(1);
        LogicAnalyzer& a = *window.Analyzer;
        a.SetSpan(2 * kNsPerSecond);
        a.Refresh();
        a.Pause();
        const std::vector<BoardNs> rises = EdgesIn(board.Record(), 0, Edge::Rising, 0, board.Now());
        if (rises.size() >= 2) a.SetCursors(rises[rises.size() - 2], rises.back(), 0);
    }
    QApplication::sendPostedEvents();  // the layouts follow the texts set on the way
    window.resize(width > 0 ? QSize(width, height) : window.sizeHint());
    QApplication::processEvents();  // the new size reaches the scroll area
    bool ok = window.grab().save(QString::fromLocal8Bit(argv[1]));
    if (bar) {
        board.SetSlowing(100);
        window.Speed->PauseButton->click();
        window.Speed->StepButton->click();
        window.Refresh();
        QApplication::processEvents();
        ok = ok && window.Speed->grab().save(QString::fromLocal8Bit(argv[3]));
    }
    std::printf("%s\n", ok ? "written" : "could not write the picture");
    return ok ? 0 : 1;
}
