/*
 * Draws simple widgets and reports typed characters. PaintBox's drawing calls change its canvas
 * and request a repaint; paintEvent only copies the canvas, so drawings outlast repaints.
 */
#include "testbench/ui/widgets.h"

#include <QKeyEvent>
#include <QPainter>

void Shape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    // The outline reaches one pixel past the size given, hence the - 1.
    p.drawRect(0, 0, width() - 1, height() - 1);
}

PaintBox::PaintBox(QWidget* parent, int width, int height)
    : QWidget(parent), canvas_(width, height, QImage::Format_ARGB32_Premultiplied)
{
    // A new QImage's pixels are uninitialised until filled.
    canvas_.fill(Qt::transparent);
    setFixedSize(width, height);
}

void PaintBox::Rectangle(int x1, int y1, int x2, int y2)
{
    // Without this, x2 == x1 would still draw an outline, back to x1 - 1.
    if (x2 <= x1 || y2 <= y1) return;
    QPainter p(&canvas_);
    p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), brush_);
    p.setPen(pen_);
    p.drawLine(x1, y1, x2 - 1, y1);
    p.drawLine(x2 - 1, y1, x2 - 1, y2 - 1);
    p.drawLine(x1, y2 - 1, x2 - 1, y2 - 1);
    p.drawLine(x1, y1, x1, y2 - 1);
    update();
}

void PaintBox::LineTo(int x, int y)
{
    QPainter p(&canvas_);
    p.setPen(pen_);
    p.drawLine(pos_, QPoint(x, y));
    pos_ = QPoint(x, y);
    update();
}

void PaintBox::TextOut(int x, int y, const QString& text)
{
    QPainter p(&canvas_);
    p.setPen(pen_);
    QFont small = p.font();
    small.setPointSize(7);
    p.setFont(small);
    p.drawText(QRect(x, y, canvas_.width() - x, 14), Qt::AlignLeft | Qt::AlignTop, text);
    update();
}

void PaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, canvas_);
}

bool KeyPressTap::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Shift alone has empty text and reports nothing.
        for (QChar c : text) onKey_(c);
    }
    // The base returns false, so the widget still gets the key after onKey_.
    return QObject::eventFilter(watched, event);
}
