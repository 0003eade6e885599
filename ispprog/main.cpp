// korvaisp: the ISP programmer window.
#include "ispprog/ui/tform1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    // ---- Virtual board: register it here, before the window opens its port.
    // InstallVirtualBoard();
    // ----

    // Command-line arguments are not handled yet; the window starts as usual.
    TForm1 form1;
    form1.show();
    return app.exec();
}
