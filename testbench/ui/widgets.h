// Small widgets the window is built from: the chip drawing's shapes, the
// scope's paint box and a key-press tap for the terminal's memos.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QWidget>

#include <functional>

// A plain rectangle: white fill, black one-pixel outline.
class Shape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A drawing area with a canvas that keeps what was drawn on it. Coordinates
// are pixels from the top left corner; drawing clips at the box's edges.
// Before anything is drawn the box shows its parent's background.
class PaintBox : public QWidget {
public:
    PaintBox(QWidget* parent, int width, int height);

    void SetPenColor(QColor color) { pen_ = color; }
    void SetBrushColor(QColor color) { brush_ = color; }
    // Filled with the brush, outlined with the pen; covers columns x1 to
    // x2 - 1 and rows y1 to y2 - 1.
    void Rectangle(int x1, int y1, int x2, int y2);
    void MoveTo(int x, int y) { pos_ = QPoint(x, y); }
    void LineTo(int x, int y);  // with the pen, both end points drawn
    void TextOut(int x, int y, const QString& text);  // top left at (x, y), in the pen's colour
    const QImage& Canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage canvas_;
    QColor pen_ = Qt::black;
    QColor brush_ = Qt::white;
    QPoint pos_;
};

// Reports every character typed into a widget, then lets the widget handle
// the key as usual.
class KeyPressTap : public QObject {
public:
    KeyPressTap(QObject* parent, std::function<void(QChar)> onKey)
        : QObject(parent), onKey_(std::move(onKey)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QChar)> onKey_;
};
