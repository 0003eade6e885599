// A picture of the "Virtuelles Board" window for the README: the board
// after a bootloader installation by ISP, with the program running.
// board_window_screenshot FILE.png. Not a test; run by hand.
#include "board/board_port.h"
#include "board/window/board_window.h"
#include "isp/isp_link.h"
#include "serial/serial_line.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>

#include <cstdio>
#include <vector>

namespace {

class NoProgress : public ProgressSink {
public:
    void SetMax(int) override {}
    void SetPosition(int) override {}
};

void Send(int a, int b, int c, int d)
{
    IspTransfer(a);
    IspTransfer(b);
    IspTransfer(c);
    IspTransfer(d);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int n = 1; n <= 9; ++n)  // never a real device, whatever the environment says
        qputenv(QString("KORVANO_COM%1").arg(n).toLatin1(), "virtual");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: board_window_screenshot FILE.png\n");
        return 2;
    }
    VirtualClock clock;
    SetClock(&clock);
    VirtualBoard board(clock);
    SetVirtualPortOpener(BoardOpener(board));
    TimeInit();
    if (OpenCom("COM1:38400,N,8,1") != 1) return 1;
    BoardWindow window(board);
    window.show();

    // Install: a program in pages 0 to 2 behind the jump to the bootloader,
    // the reset slot, the bootloader from page 24, korvatest's fuses.
    std::vector<std::uint8_t> image(5001, 0xFF);
    for (int i = 0; i < 0x50; ++i) image[i] = static_cast<std::uint8_t>(i * 5);
    image[0] = 0x7F;
    image[1] = 0xC1;
    image[0x2FC] = 0x82;
    image[0x2FD] = 0xCE;
    for (int i = 0x300; i < 0x400; ++i) image[i] = static_cast<std::uint8_t>(i * 3);
    window.ResGnd->click();
    SetRts(1);
    Delay(10);
    Send(0xAC, 0x53, 0x00, 0x00);  // too soon after power-up: a fault, in red
    SetRts(0);
    SetDtr(0);  // the link leaves DTR on, which powers the board as well
    Delay(100);
    SetRts(1);
    Delay(100);
    Send(0xAC, 0x53, 0x00, 0x00);
    Send(0xAC, 0x80, 0x00, 0x00);
    Delay(10);
    NoProgress progress;
    IspWriteFlash(image.data(), image.size(), 0x3FF, progress, false);
    IspWriteFuses(0xEB, 0x79, true);

    // RES open: the bootloader starts the program, here the interface
    // firmware; PB0 and PB3 outputs, PWM at half, the PB4 switch on.
    window.ResOpen->click();
    SetDtr(1);
    SetTimeouts(300);
    Delay(150);
    for (int b : {0x11, 0x09, 0x10, 0x08, 0x12, 0x40, 0x80}) {
        SendByte(b);
        Delay(5);
    }
    window.SwitchPb4->setChecked(true);
    window.Shape[1]->setCurrentIndex(0);
    window.Adc[1]->setValue(340);
    SendByte(0x39);
    ReadByte();
    ReadByte();
    SendByte(0x20);
    ReadByte();
    window.Refresh();
    const bool ok = window.grab().save(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", ok ? "written" : "could not write the picture");
    CloseCom();
    SetVirtualPortOpener(nullptr);
    SetClock(nullptr);
    return ok ? 0 : 1;
}
