#include "ispprog/ui/wiring_picture.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <utility>

namespace {

// Rows of the port lines and of the chip's pins on the left.
constexpr int yDtr = 36, yCts = 58, yTxd = 80, yRxd = 102, yGnd = 124, yRts = 146;
constexpr int xPort = 50;                   // port pin ends
constexpr int chipL = 176, chipR = 250;     // chip body
constexpr int xHeader = 350;                // contact row
constexpr int yHeader[8] = {36, 58, 80, 102, 124, 146, 168, 190};

void Dot(QPainter& p, QPointF at)
{
    p.save();
    p.setBrush(Qt::black);
    p.drawEllipse(at, 2.2, 2.2);
    p.restore();
}

void Line(QPainter& p, double x1, double y1, double x2, double y2)
{
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void Text(QPainter& p, double x, double y, const QString& text, Qt::Alignment align = Qt::AlignLeft)
{
    const QRectF box(align & Qt::AlignRight ? x - 80 : (align & Qt::AlignHCenter ? x - 40 : x),
                     y - 7, 80, 14);
    p.drawText(box, int(align | Qt::AlignVCenter), text);
}

// A resistor body between x1 and x2 on row y (horizontal) or between y1 and
// y2 in column x (vertical), leads drawn by the caller.
void ResistorH(QPainter& p, double x1, double x2, double y, const QString& value)
{
    p.drawRect(QRectF(x1, y - 4, x2 - x1, 8));
    Text(p, (x1 + x2) / 2, y - 11, value, Qt::AlignHCenter);
}

void ResistorV(QPainter& p, double x, double y1, double y2)
{
    p.drawRect(QRectF(x - 4, y1, 8, y2 - y1));
}

// A diode from a to b (anode to cathode) with the bar at b's side.
void Diode(QPainter& p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    const QPointF tip = b;
    const QPointF base = b - u * 9;
    p.save();
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({base + n * 5, base - n * 5, tip}));
    p.restore();
    p.drawLine(tip + n * 5, tip - n * 5);
    p.drawLine(a, base);
}

void Ground(QPainter& p, double x, double y)
{
    Line(p, x - 7, y, x + 7, y);
    Line(p, x - 4.5, y + 3, x + 4.5, y + 3);
    Line(p, x - 2, y + 6, x + 2, y + 6);
}

// Capacitor in column x, plates around y; leads to top and bottom.
void CapacitorV(QPainter& p, double x, double y, bool polar)
{
    p.save();
    p.setPen(QPen(Qt::black, 2));
    Line(p, x - 7, y - 2, x + 7, y - 2);
    if (polar) {
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(QRectF(x - 7, y + 1.5, 14, 3));
    } else {
        Line(p, x - 7, y + 2, x + 7, y + 2);
    }
    p.restore();
    if (polar) Text(p, x - 14, y - 7, "+");
}

void Arrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    p.save();
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({to, to - u * 4 + n * 2, to - u * 4 - n * 2}));
    p.restore();
}

void DrawPort(QPainter& p)
{
    p.drawRect(QRectF(6, 22, 34, 136));
    Text(p, 23, 14, "COM", Qt::AlignHCenter);
    const char* names[6] = {"DTR", "CTS", "TXD", "RXD", "GND", "RTS"};
    const int rows[6] = {yDtr, yCts, yTxd, yRxd, yGnd, yRts};
    for (int i = 0; i < 6; ++i) {
        Text(p, 9, rows[i], names[i]);
        Line(p, 40, rows[i], xPort, rows[i]);
        p.drawEllipse(QPointF(xPort, rows[i]), 1.8, 1.8);
    }
}

void DrawSignals(QPainter& p)
{
    const QString k100 = QString::fromUtf8("100 kΩ"), k1 = QString::fromUtf8("1 kΩ");
    // DTR -> 100k -> PB0
    Line(p, xPort + 2, yDtr, 100, yDtr);
    ResistorH(p, 100, 130, yDtr, k100);
    Line(p, 130, yDtr, chipL, yDtr);
    // CTS and RXD joined -> 1k -> PB1
    Line(p, xPort + 2, yCts, 100, yCts);
    Line(p, xPort + 2, yRxd, 62, yRxd);
    Line(p, 62, yCts, 62, yRxd);
    Dot(p, {62, yCts});
    ResistorH(p, 100, 130, yCts, k1);
    Line(p, 130, yCts, chipL, yCts);
    // TXD -> 100k -> PB2
    Line(p, xPort + 2, yTxd, 100, yTxd);
    ResistorH(p, 100, 130, yTxd, k100);
    Line(p, 130, yTxd, chipL, yTxd);
    // GND
    Line(p, xPort + 2, yGnd, 66, yGnd);
    Line(p, 66, yGnd, 66, yGnd + 6);
    Ground(p, 66, yGnd + 6);
}

void DrawSupply(QPainter& p)
{
    const int yIn = 172;
    // RTS -> diode -> regulator input
    Line(p, xPort + 2, yRts, 56, yRts);
    Diode(p, {56, yRts}, {72, yRts});
    Line(p, 72, yRts, 76, yRts);
    Line(p, 76, yRts, 76, yIn);
    Line(p, 76, yIn, 96, yIn);
    // DTR -> second diode -> same input
    Dot(p, {84, yDtr});
    Line(p, 84, yDtr, 84, 136);
    Diode(p, {84, 136}, {84, 154});
    Line(p, 84, 154, 84, yIn);
    Dot(p, {84, yIn});
    // Regulator
    p.drawRect(QRectF(96, 160, 44, 24));
    QFont f = p.font();
    QFont small = f;
    small.setPixelSize(8);
    p.setFont(small);
    Text(p, 118, 172, "LP2950", Qt::AlignHCenter);
    p.setFont(f);
    Line(p, 118, 184, 118, 194);
    Ground(p, 118, 194);
    // Output to VCC
    Line(p, 140, yIn, 152, yIn);
    Dot(p, {152, yIn});
}

void DrawChip(QPainter& p)
{
    p.drawRect(QRectF(chipL + 10, 26, chipR - chipL - 20, 86));
    Text(p, (chipL + chipR) / 2.0, 18, "ATtiny13", Qt::AlignHCenter);
    QFont f = p.font();
    QFont small = f;
    small.setPixelSize(9);
    p.setFont(small);
    const char* left[4] = {"PB0", "PB1", "PB2", "VCC"};
    const char* right[4] = {"GND", "PB4", "PB3", "RES"};
    for (int i = 0; i < 4; ++i) {
        const int y = yHeader[i];
        Line(p, chipL, y, chipL + 10, y);
        Line(p, chipR - 10, y, chipR, y);
        Text(p, chipL + 12, y, left[i]);
        Text(p, chipR - 12, y, right[i], Qt::AlignRight);
        // Right side straight to the contact row.
        Line(p, chipR, y, xHeader - 3, y);
    }
    p.setFont(f);
    // Left side: each pin taken down under the chip to the contact row.
    const int xs[4] = {170, 164, 158, 152};
    for (int i = 0; i < 4; ++i) {
        const int y = yHeader[i], yTo = yHeader[i + 4];
        Line(p, xs[i], y, chipL, y);
        Line(p, xs[i], y, xs[i], yTo);
        Line(p, xs[i], yTo, xHeader - 3, yTo);
        Dot(p, {double(xs[i]), double(y)});
    }
    Line(p, 152, yHeader[3], xs[3], yHeader[3]);
    // 100 nF from VCC to ground
    Dot(p, {206, 190});
    Line(p, 206, 190, 206, 198);
    CapacitorV(p, 206, 200, false);
    Line(p, 206, 202, 206, 210);
    Ground(p, 206, 210);
    Text(p, 217, 201, "100 nF");
    Text(p, 262, 184, "VCC");
}

void DrawHeader(QPainter& p)
{
    p.drawRect(QRectF(xHeader - 6, 28, 12, 170));
    const char* names[8] = {"GND", "PB4", "PB3", "RES", "PB0", "PB1", "PB2", "VCC"};
    for (int i = 0; i < 8; ++i) {
        p.drawEllipse(QPointF(xHeader, yHeader[i]), 3, 3);
        Text(p, xHeader + 9, yHeader[i], names[i]);
    }
}

// Parts of the kit drawn as symbols with their values.
// Phototransistor at (x, y): collector up, emitter down, light arrows in.
void DrawPhototransistor(QPainter& p, double x, double y, double top, double bottom, double yLabel)
{
    p.drawEllipse(QPointF(x, y), 13, 13);
    p.save();
    p.setPen(QPen(Qt::black, 2));
    Line(p, x - 4, y - 7, x - 4, y + 7);
    p.restore();
    Line(p, x - 4, y - 3, x + 5, y - 10);
    Line(p, x + 5, y - 10, x + 5, top);
    Arrow(p, {x - 4, y + 3}, {x + 5, y + 10});
    Line(p, x + 5, y + 10, x + 5, bottom);
    Arrow(p, {x - 24, y - 16}, {x - 13, y - 6});
    Arrow(p, {x - 26, y - 9}, {x - 15, y + 1});
    Text(p, x, yLabel, "Fototr.", Qt::AlignHCenter);
}

// Strip of four contact rows: row 1 tied to ground, rows 2 and 3 joined.
void DrawContactStrip(QPainter& p)
{
    const double x0 = 262, dx = 18;
    const double rows[4] = {238, 254, 270, 286};
    p.drawRect(QRectF(x0 - 8, 230, 5 * dx + 14, 64));
    for (double y : rows)
        for (int i = 0; i < 6; ++i) p.drawEllipse(QPointF(x0 + i * dx, y), 2.5, 2.5);
    for (double y : rows) Line(p, x0 + 2.5, y, x0 + 5 * dx - 2.5, y);
    Line(p, x0 - 8, rows[0], 244, rows[0]);
    Line(p, 244, rows[0], 244, rows[0] + 6);
    Ground(p, 244, rows[0] + 6);
    const double xJoin = x0 + 5 * dx + 14;
    Line(p, xJoin, rows[1], xJoin, rows[2]);
    Line(p, x0 + 5 * dx + 2.5, rows[1], xJoin, rows[1]);
    Line(p, x0 + 5 * dx + 2.5, rows[2], xJoin, rows[2]);
    Dot(p, {xJoin, rows[1]});
    Dot(p, {xJoin, rows[2]});
    const char* labels[4] = {"1", "2", "3", "4"};
    for (int i = 0; i < 4; ++i) Text(p, x0 + 5 * dx + 20, rows[i], labels[i]);
}

void DrawParts(QPainter& p)
{
    const int top = 232, bottom = 286, yLabel = 300;
    Line(p, 4, 222, kWiringWidth - 4, 222);
    // Resistors 10k and 1k
    for (auto [x, value] : {std::pair{22, "10 kΩ"}, std::pair{62, "1 kΩ"}}) {
        Line(p, x, top, x, 246);
        ResistorV(p, x, 246, 272);
        Line(p, x, 272, x, bottom);
        Text(p, x, yLabel, QString::fromUtf8(value), Qt::AlignHCenter);
    }
    DrawPhototransistor(p, 108, 259, top, bottom, yLabel);
    // LED: anode up, light arrows out.
    {
        const double x = 156;
        Line(p, x, top, x, 252);
        Diode(p, {x, 252}, {x, 264});
        Line(p, x, 264, x, bottom);
        Arrow(p, {x + 7, 256}, {x + 17, 248});
        Arrow(p, {x + 7, 262}, {x + 17, 254});
        Text(p, x, yLabel, "LED", Qt::AlignHCenter);
    }
    // 47 uF
    {
        const double x = 202;
        Line(p, x, top, x, 257);
        CapacitorV(p, x, 259, true);
        Line(p, x, 263.5, x, bottom);
        Text(p, x, yLabel, QString::fromUtf8("47 µF"), Qt::AlignHCenter);
    }
    DrawContactStrip(p);
}

}  // namespace

QPixmap DrawWiringPicture()
{
    QPixmap picture(kWiringWidth, kWiringHeight);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(0.5, 0.5);  // one-pixel lines on whole pixels
    QFont font("DejaVu Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    DrawPort(p);
    DrawSignals(p);
    DrawSupply(p);
    DrawChip(p);
    DrawHeader(p);
    DrawParts(p);
    p.end();
    return picture;
}
