// A picture of the "Virtuelles Board" window for the README: a learner's
// path on the virtual board with korvatest's own sequences: the bootloader
// and fuses by ISP (RES at GND), RES opened, the calibration, blink
// uploaded through the bootloader, and blink running for a few seconds.
// board_window_screenshot FILE.png [analyzer [WxH]]: with "analyzer" the
// "Logikanalysator" tab, paused, the cursors on one of blink's periods, in
// a window of W x H (the board window's size beside a tool on a small
// screen) instead of the content's own.
// Not a test; run by hand.
#include "board/board_port.h"
#include "board/pin_analysis.h"
#include "board/window/board_window.h"
#include "board/window/logic_analyzer.h"
#include "serial/serial_line.h"
#include "testbench/core/install.h"
#include "testbench/core/upload.h"
#include "tests/support/virtual_board_fixture.h"

#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool analyzer = argc >= 3 && std::string(argv[2]) == "analyzer";
    int width = 0, height = 0;
    if ((argc != 2 && !analyzer) || argc > 4 || (argc == 4 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2)) {
        std::fprintf(stderr, "usage: board_window_screenshot FILE.png [analyzer [WxH]]\n");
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
    const bool ok = window.grab().save(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", ok ? "written" : "could not write the picture");
    return ok ? 0 : 1;
}
