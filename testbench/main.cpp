// korvatest: the test bench window for the kit's board, or one action from
// the command line.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "frame/german_texts.h"
#include "frame/startup_probe.h"
#include "testbench/cli/korvatest_cli.h"
#include "testbench/ui/form.h"
#include "serial/serial_line.h"

#include <QApplication>

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv)
{
    // The virtual board answers on every port name mapped to "virtual".
    InstallVirtualBoard();

    // With arguments: one action, no window and no display needed.
    if (argc > 1) return KorvatestCli(argc, argv, {std::cout, std::cerr, isatty(STDERR_FILENO) == 1});

    QApplication app(argc, argv);
    InstallGermanTexts();  // Qt's own dialogs and buttons in German
    app.setApplicationName("korvatest");
    TForm1 Form1;
    InstallShownProbe(Form1);
    Form1.show();
    AttachBoardWindow(&Form1);  // "Virtuelles Board" beside it when the board is in use
    const int result = app.exec();
    // The port goes while the board and the clock behind it still exist,
    // not during the destruction of static objects.
    CloseCom();
    return result;
}
