// korvatest: the test bench window for the kit's board.
#include "board/board_port.h"
#include "testbench/ui/form.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("korvatest");

    // The virtual board answers on every port name mapped to "virtual".
    InstallVirtualBoard();

    TForm1 Form1;
    Form1.show();
    return app.exec();
}
