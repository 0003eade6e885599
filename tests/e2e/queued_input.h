// Input a user gives while a sequence runs: posted, so that it waits in the
// queue until the window next processes messages, as real clicks and keys
// do.
#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QWidget>
#include <QWindow>

inline void PostClickAt(QWidget* w, QPointF pos)
{
    const QPointF global = w->mapToGlobal(pos);
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, pos, global,
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, pos, global,
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

inline void PostClick(QWidget* w) { PostClickAt(w, QRectF(w->rect()).center()); }

inline void PostTabClick(QTabBar* bar, int tab) { PostClickAt(bar, QRectF(bar->tabRect(tab)).center()); }

inline void PostKey(QWidget* w, int key)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// The window manager's close button: to the shown window's native side,
// which asks the widget and closes it when the widget agrees.
inline void PostClose(QWidget* window)
{
    QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
}
