// korvaisp: the ISP programmer window.
#include "board/board_port.h"
#include "ispprog/ui/tform1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    // The virtual board answers on every port name mapped to "virtual".
    InstallVirtualBoard();

    // Command-line arguments are not handled yet; the window starts as usual.
    TForm1 form1;
    form1.show();
    return app.exec();
}
