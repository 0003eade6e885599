// The "Scope" tab: one- and two-channel shots drawn on the paint box.
#include "frame/busy_window.h"
#include "testbench/core/scope.h"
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

namespace {

// Black pen, white brush, the whole box white with a black outline.
void DrawFrame(PaintBox* box)
{
    const ScopeFrame f;
    box->SetPenColor(Qt::black);
    box->SetBrushColor(Qt::white);
    box->Rectangle(f.left, f.top, f.right, f.bottom);
    box->SetPenColor(Qt::black);
}

// The canvas keeps the shot, so a repaint shows it again.
void DrawShot(PaintBox* box, const ScopeShot& shot)
{
    for (const ScopeTrace& trace : shot.traces) {
        if (trace.empty()) continue;
        box->MoveTo(trace.front().x, trace.front().y);
        for (std::size_t i = 1; i < trace.size(); ++i) box->LineTo(trace[i].x, trace[i].y);
    }
}

}  // namespace

// "1 Kanal"
void TForm1::Button4Click()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    BusyWindow busy(this);
    DrawFrame(PaintBox1);
    DrawShot(PaintBox1, TakeOneChannelShot());
}

// "2 Kanäle"
void TForm1::Button5Click()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    BusyWindow busy(this);
    DrawFrame(PaintBox1);
    DrawShot(PaintBox1, TakeTwoChannelShot());
}
