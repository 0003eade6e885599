// The "Scope" tab: one- and two-channel shots drawn on the paint box.
#include "frame/busy_window.h"
#include "testbench/core/scope.h"
#include "testbench/ui/form.h"
#include "testbench/ui/widgets.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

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
    ScopeNote = new QLabel(PanelOszi);
    ScopeNote->setObjectName("ScopeNote");
    ScopeNote->setWordWrap(true);
    ScopeNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScopeNote->setStyleSheet("QLabel { color: #a00; }");
    ScopeNote->setGeometry(8, 268, 470, 80);
    ScopeNote->hide();
}

namespace {

// Each channel in its own colour, named in the legend.
const QColor kChannelColour[2] = {QColor(0, 70, 200), QColor(200, 30, 30)};
const char* const kChannelName[2] = {"ADC2", "ADC3"};

// White box with a black outline, a light grid line every 2 V (none on the
// bottom row, 0 V) with its volts at the left edge.
void DrawFrame(PaintBox* box)
{
    const ScopeFrame f;
    box->SetPenColor(Qt::black);
    box->SetBrushColor(Qt::white);
    box->Rectangle(f.left, f.top, f.right, f.bottom);
    for (int volts = 0; volts <= 10; volts += 2) {
        const int y = ScopeVoltsY(volts);
        if (volts > 0) {
            box->SetPenColor(QColor(215, 215, 215));
            box->MoveTo(f.left + 1, y);
            box->LineTo(f.right - 2, y);
        }
        box->SetPenColor(QColor(110, 110, 110));
        box->TextOut(f.left + 3, std::max(f.top + 1, y - 13), QString("%1 V").arg(volts));
    }
    box->SetPenColor(Qt::black);
}

// The canvas keeps the shot, so a repaint shows it again.
void DrawShot(PaintBox* box, const ScopeShot& shot)
{
    const ScopeFrame f;
    for (std::size_t c = 0; c < shot.traces.size() && c < 2; ++c) {
        box->SetPenColor(kChannelColour[c]);
        box->TextOut(f.right - 44, f.top + 3 + 14 * static_cast<int>(c), kChannelName[c]);
        const ScopeTrace& trace = shot.traces[c];
        if (trace.empty()) continue;
        box->MoveTo(trace.front().x, trace.front().y);
        for (std::size_t i = 1; i < trace.size(); ++i) box->LineTo(trace[i].x, trace[i].y);
    }
    box->SetPenColor(Qt::black);
    if (!shot.Answered()) {
        // The traces end where the answer did; no line stands for what never came.
        box->SetPenColor(QColor(170, 0, 0));
        box->TextOut(f.left + 120, f.top + 110,
                     shot.received == 0 ? QString("keine Antwort")
                                        : QString("keine Antwort nach %1 von %2 Werten")
                                              .arg(shot.received)
                                              .arg(shot.expected));
        box->SetPenColor(Qt::black);
    }
}

}  // namespace

void TForm1::ShowScopeNote(const ScopeShot& shot)
{
    if (!shot.Answered())
        ScopeNote->setText(NoAnswerNote(kNoFirmwareAnswer).replace("Die Werte oben", "Die fehlenden Werte"));
    ScopeNote->setVisible(!shot.Answered());
}

// "1 Kanal"
void TForm1::Button4Click()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    BusyWindow busy(this);
    DrawFrame(PaintBox1);
    const ScopeShot shot = TakeOneChannelShot();
    DrawShot(PaintBox1, shot);
    ShowScopeNote(shot);
}

// "2 Kanäle"
void TForm1::Button5Click()
{
    if (BusyWindow::IsBusy(this)) return;  // never nested in a running sequence
    BusyWindow busy(this);
    DrawFrame(PaintBox1);
    const ScopeShot shot = TakeTwoChannelShot();
    DrawShot(PaintBox1, shot);
    ShowScopeNote(shot);
}
