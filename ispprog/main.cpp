// korvaisp: the ISP programmer window, or one action from the command line.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "frame/cli_console.h"
#include "frame/german_texts.h"
#include "frame/startup_probe.h"
#include "ispprog/cli/korvaisp_cli.h"
#include "ispprog/ui/tform1.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    PrepareCliConsole(argc, argv);
    // The virtual board answers on every port name mapped to "virtual". It
    // ends at every return below: the port closes first, then the board goes.
    const VirtualBoardScope board(RealClock());

    // With arguments: one action, no window and no display needed.
    if (argc > 1) return KorvaispCli(argc, argv, {std::cout, std::cerr, StderrIsTerminal()});

    ReleaseOwnConsole();  // Windows: no empty console window beside the window
    QApplication app(argc, argv);
    InstallGermanTexts();  // Qt's own dialogs and buttons in German
    TForm1 form1;
    InstallShownProbe(form1);
    form1.show();
    AttachBoardWindow(&form1);  // "Virtuelles Board" beside it when the board is in use
    return app.exec();
}
