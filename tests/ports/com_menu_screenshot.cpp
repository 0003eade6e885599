// A picture of the opened COM menu on a fake machine: the console's
// number, a built-in UART, two USB adapters, the checked adapter pulled
// out, and the virtual board. com_menu_screenshot FILE.png. Not a test;
// run by hand. Nothing real is read or opened: the tree is a fake one.
#include "frame/com_menu.h"
#include "tests/support/fake_sysfs.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int n = 1; n <= 8; ++n) qunsetenv(QString("KORVANO_COM%1").arg(n).toLatin1());
    qputenv("KORVANO_COM9", "virtual");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: com_menu_screenshot FILE.png\n");
        return 2;
    }
    FakeSysfs tree;
    tree.AddBuiltIn("ttyS0", 4);
    tree.AddBuiltIn("ttyS1", 4);
    tree.AddBuiltIn("ttyS2", 0);
    tree.SetConsoles("ttyS0");
    tree.AddUsb("ttyUSB0", {"FT232R USB UART", "FTDI", "A50285BI", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", 1});
    tree.AddUsb("ttyUSB1", {"USB Serial", "1a86", "", "usb-1a86_USB_Serial-if00-port0", 2});
    tree.AddUsb("ttyACM0", {"CP2102N USB to UART Bridge", "Silicon Labs", "0001", "usb-Silicon_Labs_CP2102N-if00", 3});

    QMainWindow window;
    window.resize(520, 300);
    ComMenu menu(&window);
    menu.ShowChecked(3);    // the CP2102N was opened ...
    tree.Unplug("ttyACM0");  // ... and pulled out
    window.show();
    menu.comMenu->popup(window.mapToGlobal(QPoint(40, window.menuBar()->height())));
    app.processEvents();
    const bool saved = menu.comMenu->grab().save(QString::fromLocal8Bit(argv[1]));
    return saved ? 0 : 1;
}
