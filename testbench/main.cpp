// korvatest: the test bench window for the kit's board, or one action from
// the command line.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "frame/cli_console.h"
#include "frame/german_texts.h"
#include "frame/startup_probe.h"
#include "testbench/cli/korvatest_cli.h"
#include "testbench/ui/form.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    PrepareCliConsole(argc, argv);
    // The virtual board answers on every port name mapped to "virtual". It
    // ends at every return below: the port closes first, then the board goes.
    const VirtualBoardScope board(RealClock());

    // With arguments: one action, no window and no display needed.
    if (argc > 1) return KorvatestCli(argc, argv, {std::cout, std::cerr, StderrIsTerminal()});

    ReleaseOwnConsole();  // Windows: no empty console window beside the window
    QApplication app(argc, argv);
    InstallGermanTexts();  // Qt's own dialogs and buttons in German
    app.setApplicationName("korvatest");
    TForm1 Form1;
    InstallShownProbe(Form1);
    Form1.show();
    AttachBoardWindow(&Form1);  // "Virtuelles Board" beside it when the board is in use
    return app.exec();
}
