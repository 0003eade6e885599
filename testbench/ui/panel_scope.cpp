// The "Scope" tab: one- and two-channel shots drawn on the paint box.
#include "testbench/ui/form.h"
#include "testbench/ui/widgets.h"

#include <QPushButton>

void TForm1::BuildScopePanel()
{
    PaintBox1 = new PaintBox(PanelOszi, 363, 257);
    PaintBox1->setObjectName("PaintBox1");
    PaintBox1->move(8, 8);
    Button4 = new QPushButton("1 Kanal", PanelOszi);
    Button4->setObjectName("Button4");
    Button4->setGeometry(384, 8, 89, 33);
    Button5 = new QPushButton(QString::fromUtf8("2 Kan\u00e4le"), PanelOszi);
    Button5->setObjectName("Button5");
    Button5->setGeometry(384, 48, 89, 33);
}

void TForm1::Button4Click() {}
void TForm1::Button5Click() {}
