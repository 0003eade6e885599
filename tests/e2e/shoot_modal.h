// For the screenshot programs run by hand: each message box, once it is
// up, is photographed with the whole screen (the tool, the board window
// and the box as a learner sees them) and closed.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <cstdio>

inline void ShootScreen(const QString& path)
{
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
}

// Photographs the modal boxes that come up, named from names in order.
inline void ShootModals(const QString& folder, QStringList names)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(200);
    QObject::connect(timer, &QTimer::timeout, [folder, names, seen = (QDialog*)nullptr]() mutable {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Shot at the second look: by then the box is mapped and painted.
        const bool ready = modal && modal == seen;
        seen = modal;
        if (!ready || names.isEmpty()) return;
        seen = nullptr;
        ShootScreen(QDir(folder).filePath(names.takeFirst()));
        modal->accept();
    });
    timer->start();
}
