// Small helpers of the board window: texts and styles set only when they
// change, so an idle refresh repaints nothing.
#pragma once

#include <QLabel>
#include <QString>

namespace board_window {

inline void Show(QLabel* label, const QString& text)
{
    if (label->text() != text) label->setText(text);
}

inline void ShowStyle(QWidget* widget, const QString& style)
{
    if (widget->styleSheet() != style) widget->setStyleSheet(style);
}

inline QString LampStyle(bool on)
{
    return on ? "QLabel { background: #5c5; border: 1px solid #383; padding: 1px 4px; }"
              : "QLabel { background: #ddd; border: 1px solid #999; padding: 1px 4px; }";
}

inline QString DarkLampStyle()
{
    return "QLabel { background: #f4f4f4; color: #999; border: 1px solid #ccc; padding: 1px 4px; }";
}

}  // namespace board_window
