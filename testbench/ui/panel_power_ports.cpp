// The Power tab (the board's supply through RTS and DTR) and the Ports tab
// (the chip's ISP pins by hand, with a drawing of the chip).
#include "serial/serial_line.h"
#include "testbench/ui/form.h"
#include "testbench/ui/widgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>

void TForm1::BuildPowerPanel()
{
    struct Row {
        QPushButton*& button;
        const char* name;
        const char* caption;
    };
    const Row rows[] = {{Button1, "Button1", "Ausschalten, RTS=0, DTR=0"},
                        {Button2, "Button2", "Einschaltern, DTR=1"},
                        {Button6, "Button6", "Einschalten, RTS=1, DTR=1"}};
    int y = 56;
    for (const Row& row : rows) {
        row.button = new QPushButton(row.caption, PanelPower);
        row.button->setObjectName(row.name);
        row.button->setGeometry(128, y, 233, 33);
        y += 56;
    }
}

void TForm1::BuildPortsPanel()
{
    auto box = [this](QCheckBox*& b, const char* name, const char* caption, int x, int y) {
        b = new QCheckBox(caption, PanelPorts);
        b->setObjectName(name);
        b->setGeometry(x, y, 90, 17);
    };
    auto shape = [this](Shape*& s, const char* name, int x, int y, int w, int h) {
        s = new Shape(PanelPorts);
        s->setObjectName(name);
        s->setGeometry(x, y, w, h);
    };
    // The chip between the boxes: two lines from the left, one to the right.
    shape(Shape1, "Shape1", 216, 96, 49, 81);
    shape(Shape2, "Shape2", 191, 116, 25, 1);
    shape(Shape3, "Shape3", 191, 156, 25, 1);
    shape(Shape4, "Shape4", 265, 136, 25, 1);
    box(CheckBoxTXD, "CheckBoxTXD", "PB2 (TXD)", 104, 108);
    box(CheckBoxDTR, "CheckBoxDTR", "PB0 (DTR)", 104, 148);
    box(CheckBoxCTS, "CheckBoxCTS", "PB1 (CTS)", 296, 128);
}

void TForm1::Button1Click()
{
    SetRts(0);
    SetDtr(0);
}

void TForm1::Button2Click()
{
    SetRts(0);
    SetDtr(1);
}

void TForm1::Button6Click()
{
    SetRts(1);
    SetDtr(1);
}

void TForm1::CheckBoxTXDClick() { SetTxd(CheckBoxTXD->isChecked() ? 1 : 0); }

void TForm1::CheckBoxDTRClick() { SetDtr(CheckBoxDTR->isChecked() ? 1 : 0); }
