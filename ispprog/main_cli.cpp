// korvaisp without its window (the build without Qt, as on Windows): one
// action from the command line.
#include "board/board_port.h"
#include "frame/cli_console.h"
#include "ispprog/cli/korvaisp_cli.h"

#include <iostream>

int main(int argc, char* argv[])
{
    PrepareCliConsole(argc, argv);
    // The virtual board answers on every port name mapped to "virtual". It
    // ends at the return: the port closes first, then the board goes.
    const VirtualBoardScope board(RealClock());
    return KorvaispCli(argc, argv, {std::cout, std::cerr, StderrIsTerminal()});
}
