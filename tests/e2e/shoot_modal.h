// For the screenshot programs run by hand: their common start, and each
// message box, once it is up, photographed with the whole screen (the
// tool, the board window and the box as a learner sees them) and closed.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// A chip of this run only, the reset jumper as given ("gnd", "open");
// before the board starts.
inline void UseFreshChip(const char* reset)
{
    setenv("KORVANO_BOARD_STATE", "", 1);
    setenv("KORVANO_BOARD_RESET", reset, 1);
}

// The folder named on the command line, made, as an absolute path.
inline QString PictureFolder(const char* arg)
{
    const QString folder = QDir(QString::fromLocal8Bit(arg)).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

// korvatest works in the pictures' folder, with a copy of the bootloader
// file (VTQT417.hex) beside it.
inline void WorkBesideTheBootloaderFile(const QString& folder, const char* bootloader)
{
    std::filesystem::current_path(folder.toStdString());
    std::error_code ec;
    std::filesystem::copy_file(bootloader, "VTQT417.hex", std::filesystem::copy_options::overwrite_existing, ec);
}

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
