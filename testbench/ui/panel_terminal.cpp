// The "Terminal" tab: bytes and text to and from the board.
#include "testbench/ui/form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

void TForm1::BuildTerminalPanel()
{
    auto label = [this](QLabel*& l, const char* name, const char* text, int x, int y) {
        l = new QLabel(text, PanelTerminal);
        l->setObjectName(name);
        l->move(x, y);
    };
    auto memo = [this](QPlainTextEdit*& m, const char* name, int x, int y, int w, bool readOnly) {
        m = new QPlainTextEdit(PanelTerminal);
        m->setObjectName(name);
        m->setGeometry(x, y, w, 121);
        m->setReadOnly(readOnly);
    };
    auto box = [this](QCheckBox*& b, const char* name, const char* text, int y, bool ticked) {
        b = new QCheckBox(text, PanelTerminal);
        b->setObjectName(name);
        b->setGeometry(384, y, 89, 17);
        b->setChecked(ticked);
    };
    label(Label8, "Label8", "Bytes senden", 8, 6);
    memo(MemoBinOut, "MemoBinOut", 8, 24, 81, false);
    label(Label9, "Label9", "Bytes empfangen", 97, 6);
    memo(MemoBinIn, "MemoBinIn", 97, 24, 273, true);
    label(Label10, "Label10", "Text senden", 8, 158);
    memo(MemoTextOut, "MemoTextOut", 8, 176, 185, false);
    label(Label11, "Label11", "Text empfangen", 201, 158);
    memo(MemoTextIn, "MemoTextIn", 201, 176, 169, true);

    BaudSel = new QComboBox(PanelTerminal);
    BaudSel->setObjectName("BaudSel");
    BaudSel->setEditable(true);
    BaudSel->setInsertPolicy(QComboBox::NoInsert);
    BaudSel->addItems({"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "115200"});
    BaudSel->setGeometry(384, 24, 89, 23);
    label(Label2, "Label2", "Baud", 384, 50);
    box(DTRsel, "DTRsel", "DTR", 84, false);
    box(RTSsel, "RTSsel", "RTS", 108, true);
    box(TXDsel, "TXDsel", "TXD", 132, false);
    box(CTSin, "CTSin", "CTS", 156, false);
    Clear = new QPushButton("Clear", PanelTerminal);
    Clear->setObjectName("Clear");
    Clear->setGeometry(384, 264, 89, 33);
}

void TForm1::Memo1OnkeyPress(QChar) {}
void TForm1::Memo3OnkeyPress(QChar) {}
void TForm1::Timer1Timer() {}
void TForm1::ClearClick() {}
void TForm1::DTRselClick() {}
void TForm1::RTSselClick() {}
void TForm1::TXDselClick() {}
void TForm1::BaudSelChange() {}
