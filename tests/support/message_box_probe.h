// The message box a window shows next, read and closed as the user would
// close it: its title, text, title-bar icon and the picture beside the text.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <functional>

struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QImage icon;     // the title bar's, at 32 pixels
    QImage picture;  // beside the text
};

// Runs show (which opens a modal box) and returns what the box showed.
inline SeenBox NextMessageBox(const std::function<void()>& show)
{
    SeenBox seen;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        answer.stop();
        seen = {true, box->windowTitle(), box->text(), box->windowIcon().pixmap(32, 32).toImage(),
                box->iconPixmap().toImage()};
        box->accept();
    });
    answer.start();
    show();
    return seen;
}

// The same picture, whatever the format it was stored in.
inline bool SamePicture(const QImage& a, const QImage& b)
{
    return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}
