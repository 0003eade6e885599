// korvatest: the test bench window for the kit's board.
#include "testbench/ui/form.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("korvatest");

    // ---- Virtual board -------------------------------------------------
    // The virtual board registers itself as the port opener "virtual" here
    // (KORVANO_COM1..9=virtual then selects it), before the window opens
    // its port.
    // InstallVirtualBoard();
    // --------------------------------------------------------------------

    TForm1 Form1;
    Form1.show();
    return app.exec();
}
