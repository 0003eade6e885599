// The Start tab: a picture of the board on its serial plug, drawn once.
#include "testbench/ui/form.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

namespace {

// Paints a fixed picture of the board and its serial plug into an image and shows it in a label on
// the start panel. BuildStartPanel calls BoardPicture, which fills the background and lets
// DrawPlug and DrawBoard paint over it with one shared QPainter. The order of calls is the
// stacking order, and pen, brush and font carry over from one helper to the next unless it sets
// them. Apart from the chip's rotated name, positions are absolute pixels in one 388 by 324 space,
// so moving a part means moving its traces too.
constexpr int kPictureWidth = 388;
constexpr int kPictureHeight = 324;

const QColor kBoard(28, 110, 58);
const QColor kTrace(70, 150, 90);
const QColor kSilk(235, 240, 230);
const QColor kSolder(200, 200, 190);

// Draws a solder disc with a dark hole of 35 % of its radius, so r = 4 gives a hole of 1.4. Leaves
// the painter without a pen.
void Pad(QPainter& p, QPointF at, double r = 3.2)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kSolder);
    p.drawEllipse(at, r, r);
    p.setBrush(QColor(90, 90, 80));
    p.drawEllipse(at, r * 0.35, r * 0.35);
}

// The point is the left end of the text's baseline, not its top corner. The text colour stays
// behind as the painter's pen, so shapes drawn next get an outline in it unless the caller sets
// another pen.
void Text(QPainter& p, QPointF at, const QString& text, int pixelSize, QColor color = kSilk,
          bool bold = false)
{
    QFont f("DejaVu Sans");
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(color);
    p.drawText(at, text);
}

// The nine-pin plug the board sits on, seen from above: hood, screws, shell.
void DrawPlug(QPainter& p)
{
    // Cable leaving to the left.
    QLinearGradient cable(0, 140, 0, 184);
    cable.setColorAt(0, QColor(70, 70, 75));
    cable.setColorAt(0.5, QColor(140, 140, 150));
    cable.setColorAt(1, QColor(50, 50, 55));
    p.setPen(Qt::NoPen);
    p.setBrush(cable);
    // The cable runs 10 pixels under the hood, which starts at x = 30 and is painted over it.
    // Cable, hood, flange, pins and plate are all centred on y = 162.
    p.drawRect(0, 142, 40, 40);

    // Plastic hood.
    QLinearGradient hood(30, 0, 112, 0);
    hood.setColorAt(0, QColor(150, 152, 158));
    hood.setColorAt(0.6, QColor(205, 207, 212));
    hood.setColorAt(1, QColor(160, 162, 168));
    QPainterPath h;
    h.moveTo(30, 120);
    h.lineTo(104, 72);
    h.lineTo(112, 72);
    h.lineTo(112, 252);
    h.lineTo(104, 252);
    h.lineTo(30, 204);
    h.closeSubpath();
    p.setBrush(hood);
    p.setPen(QPen(QColor(100, 100, 105), 1));
    p.drawPath(h);
    for (int y : {82, 242}) {  // thumb screws
        QRadialGradient screw(QPointF(96, y), 9);
        screw.setColorAt(0, QColor(240, 240, 240));
        screw.setColorAt(1, QColor(120, 120, 125));
        p.setBrush(screw);
        p.drawEllipse(QPointF(96, y), 8, 8);
        p.setPen(QPen(QColor(90, 90, 90), 1.5));
        p.drawLine(QPointF(91, y), QPointF(101, y));
        // Puts the thin outline pen back after the slot's thicker one, for the second screw and
        // for the flange and shell below.
        p.setPen(QPen(QColor(100, 100, 105), 1));
    }

    // Metal flange with the D-shaped shell.
    QLinearGradient metal(112, 0, 132, 0);
    metal.setColorAt(0, QColor(170, 172, 176));
    metal.setColorAt(0.5, QColor(235, 236, 238));
    metal.setColorAt(1, QColor(150, 152, 156));
    p.setBrush(metal);
    p.drawRect(QRectF(112, 56, 20, 212));
    for (int y : {70, 254}) {
        p.setBrush(QColor(60, 60, 60));
        p.drawEllipse(QPointF(122, y), 4, 4);
    }
    QPainterPath shell;
    shell.moveTo(116, 104);
    shell.lineTo(128, 110);
    shell.lineTo(128, 214);
    shell.lineTo(116, 220);
    shell.closeSubpath();
    p.setBrush(QColor(120, 122, 126));
    p.drawPath(shell);
    Text(p, QPointF(40, 290), "RS-232", 11, QColor(90, 90, 95), true);
}

void DrawChip(QPainter& p, QRectF body, int pinsPerSide, const QString& name)
{
    // Legs sit in the middle of equal slots. A body 52 high with 4 legs a side has a pitch of 13,
    // so with its top at 126 the leg centres are 132.5, 145.5, 158.5 and 171.5, the heights
    // DrawTraces uses.
    const double pitch = body.height() / pinsPerSide;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 195));
    for (int i = 0; i < pinsPerSide; ++i) {
        const double y = body.top() + pitch * (i + 0.5) - 2.5;
        p.drawRect(QRectF(body.left() - 7, y, 7, 5));
        p.drawRect(QRectF(body.right(), y, 7, 5));
    }
    QLinearGradient g(body.topLeft(), body.bottomRight());
    g.setColorAt(0, QColor(45, 45, 48));
    g.setColorAt(1, QColor(20, 20, 22));
    p.setBrush(g);
    p.drawRoundedRect(body, 2, 2);
    p.setBrush(QColor(70, 70, 74));
    p.drawEllipse(QPointF(body.left() + 7, body.top() + 7), 2.5, 2.5);  // pin 1 mark
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. From 180
    // over 180 degrees is the lower half of the circle, which puts the notch inside the body's top
    // edge.
    p.drawPie(QRectF(body.center().x() - 6, body.top() - 6, 12, 12), 180 * 16, 180 * 16);
    // Save and restore confine the shift and rotation to the name. They also undo the pen and font
    // that Text sets, so the painter leaves here without a pen, as DrawJumperLedAndHeader finds
    // it.
    p.save();
    p.translate(body.center());
    p.rotate(90);
    // After the quarter turn, x runs down the body and y to the left. The name starts 10 pixels
    // below the top edge, and the 4 moves its baseline left of the centre line so that the letters
    // sit roughly in the middle.
    Text(p, QPointF(-body.height() / 2 + 10, 4), name, 10, QColor(215, 215, 215));
    p.restore();
}

// The board's plate with its shadow and mounting holes.
void DrawPlate(QPainter& p)
{
    const QRectF board(128, 48, 248, 228);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));  // shadow
    // Painted before the plate, so only the strip that sticks out to the right and below remains
    // visible.
    p.drawRoundedRect(board.translated(4, 5), 8, 8);
    QLinearGradient g(board.topLeft(), board.bottomRight());
    g.setColorAt(0, kBoard.lighter(115));
    g.setColorAt(1, kBoard.darker(110));
    p.setBrush(g);
    p.drawRoundedRect(board, 8, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kSolder, 1.5));
    for (int y : {60, 264}) {  // mounting holes
        p.drawEllipse(QPointF(362, y), 5, 5);
    }
}

// Copper traces from the plug's pins to the parts.
void DrawTraces(QPainter& p)
{
    p.setPen(QPen(kTrace, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double pinY[5] = {118, 140, 162, 184, 206};
    for (double y : pinY) {
        p.drawLine(QPointF(140, y), QPointF(150, y));
    }
    // Traces to the chip end at the body's edge on a leg's centre line, here the second leg at
    // 145.5; the legs are painted over them later.
    p.drawPolyline(QPolygonF({{150, 118}, {196, 118}, {196, 145.5}, {222, 145.5}}));  // DTR
    p.drawPolyline(QPolygonF({{150, 140}, {180, 140}, {180, 64}, {216, 64}}));    // RTS
    p.drawPolyline(QPolygonF({{196, 118}, {186, 118}, {186, 82}, {216, 82}}));   // DTR to D2
    // Joins the right-hand ends of both diode leads, at heights 64 and 82, before the common trace
    // to the regulator.
    p.drawPolyline(QPolygonF({{248, 64}, {248, 82}}));
    p.drawPolyline(QPolygonF({{248, 72}, {262, 72}}));                          // into the regulator
    p.drawPolyline(QPolygonF({{288, 72}, {296, 72}, {296, 128}}));              // its output: VCC
    p.drawPolyline(QPolygonF({{150, 162}, {206, 162}, {206, 158.5}, {222, 158.5}}));  // TXD
    p.drawPolyline(QPolygonF({{150, 184}, {214, 184}, {214, 171.5}, {222, 171.5}}));  // CTS
    p.drawPolyline(QPolygonF({{150, 206}, {170, 206}, {170, 246}, {310, 246}}));  // GND
    // The right-hand legs fan out to the header, whose pins are 24 apart from y = 128. This trace
    // also meets the regulator's output at x = 296.
    p.drawPolyline(QPolygonF({{268, 132.5}, {296, 132.5}, {296, 128}, {318, 128}}));
    p.drawPolyline(QPolygonF({{268, 145.5}, {302, 145.5}, {302, 152}, {318, 152}}));
    p.drawPolyline(QPolygonF({{268, 158.5}, {290, 158.5}, {290, 176}, {318, 176}}));
    p.drawPolyline(QPolygonF({{268, 171.5}, {280, 171.5}, {280, 200}, {318, 200}}));
    p.drawPolyline(QPolygonF({{330, 246}, {310, 246}, {310, 224}, {318, 224}}));
    // Pads come last so that they cover the round ends of the pin traces.
    for (double y : pinY) Pad(p, QPointF(140, y), 4);
}

// Supply: two diodes from RTS and DTR into the regulator, and the
// capacitors.
void DrawSupply(QPainter& p)
{
    for (int i = 0; i < 2; ++i) {
        const QRectF diode(222, 60 + 18 * i, 20, 8);
        p.setPen(QPen(QColor(200, 200, 200), 1.5));
        p.drawLine(QPointF(diode.left() - 6, diode.center().y()),
                   QPointF(diode.right() + 6, diode.center().y()));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 120, 60, 220));
        p.drawRoundedRect(diode, 3, 3);
        p.setBrush(Qt::black);
        // The band marks the cathode, on the regulator's side: either line can feed the supply,
        // but neither feeds the other.
        p.drawRect(QRectF(diode.right() - 5, diode.top(), 3, diode.height()));
    }
    Text(p, QPointF(226, 57), "D1", 9);
    Text(p, QPointF(226, 98), "D2", 9);
    // Regulator, seen from above.
    p.setBrush(QColor(30, 30, 32));
    // The upper half of a circle, with the strip below it as the flat side. The pen left by Text
    // gives both a thin light outline.
    p.drawChord(QRectF(262, 58, 26, 26), 0, 180 * 16);
    p.drawRect(QRectF(262, 70, 26, 4));
    Text(p, QPointF(260, 94), "78L05", 9);
    // Capacitors.
    QRadialGradient cap(QPointF(318, 74), 14);
    cap.setColorAt(0, QColor(90, 120, 200));
    cap.setColorAt(1, QColor(30, 50, 120));
    p.setBrush(cap);
    p.drawEllipse(QPointF(318, 74), 13, 13);
    p.setBrush(QColor(200, 200, 210));
    // A light wedge from 60 to 120 degrees, centred on the top of the can.
    p.drawPie(QRectF(305, 61, 26, 26), 60 * 16, 60 * 16);
    p.setBrush(QColor(220, 170, 60));
    p.drawRoundedRect(QRectF(236, 196, 14, 8), 3, 3);
    Text(p, QPointF(236, 216), "100n", 9);
}

// The reset jumper RES - GND with its cap on, the LED with its resistor,
// and the pin header on the right edge (the chip's port and the supply).
void DrawJumperLedAndHeader(QPainter& p)
{
    p.setBrush(QColor(25, 25, 25));
    p.drawRect(QRectF(180, 226, 30, 14));
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(QRectF(178, 224, 34, 18));
    Text(p, QPointF(174, 258), "RES GND", 9);

    QRadialGradient led(QPointF(252, 232), 8);
    led.setColorAt(0, QColor(255, 140, 140));
    led.setColorAt(1, QColor(200, 20, 20));
    p.setBrush(led);
    p.drawEllipse(QPointF(252, 232), 7, 7);
    p.setBrush(QColor(210, 190, 140));
    p.drawRoundedRect(QRectF(266, 228, 22, 8), 3, 3);
    p.setBrush(QColor(150, 60, 20));
    for (int x : {270, 276, 282}) p.drawRect(QRectF(x, 228, 2, 8));

    const char* names[5] = {"VCC", "PB2", "PB1", "PB0", "GND"};
    for (int i = 0; i < 5; ++i) {
        const QPointF at(326, 128 + 24 * i);
        // Needed on each pass, because the label at the end of the previous one leaves its colour
        // as the pen.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 20));
        p.drawRect(QRectF(at.x() - 8, at.y() - 8, 16, 16));
        p.setBrush(QColor(230, 200, 90));
        p.drawRect(QRectF(at.x() - 3, at.y() - 3, 6, 6));
        Text(p, QPointF(at.x() + 12, at.y() + 4), names[i], 9);
    }
}

void DrawBoard(QPainter& p)
{
    // The plate must come first and the traces before the parts, which cover the trace ends.
    DrawPlate(p);
    DrawTraces(p);
    DrawSupply(p);
    DrawChip(p, QRectF(222, 126, 46, 52), 4, "ATtiny13");
    DrawJumperLedAndHeader(p);
    Text(p, QPointF(216, 116), "IC1", 9);
    Text(p, QPointF(246, 270), "VORTELL QT417", 12, kSilk, true);
}

QPixmap BoardPicture()
{
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient desk(0, 0, 0, kPictureHeight);
    desk.setColorAt(0, QColor(246, 244, 238));
    desk.setColorAt(1, QColor(214, 210, 200));
    // A new QImage has undefined contents, so the background has to fill all of it before anything
    // else is drawn.
    p.fillRect(image.rect(), desk);
    DrawPlug(p);
    DrawBoard(p);
    // Ends painting before the image is converted to a pixmap.
    p.end();
    return QPixmap::fromImage(image);
}

}  // namespace

void TForm1::BuildStartPanel()
{
    Image1 = new QLabel(PanelStart);
    Image1->setObjectName("Image1");
    // The label is 5 pixels larger than the picture in both directions, so nothing is cut off.
    Image1->setGeometry(48, 8, 393, 329);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // unscaled at the top left corner
    Image1->setPixmap(BoardPicture());
}
