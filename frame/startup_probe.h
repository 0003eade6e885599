// For the start-up benchmark (bench/startup): when KORVANO_BENCH_SHOWN is
// set, the main window's first paint prints "shown <monotonic ns>" on
// standard output and ends the program. Not a user option.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

class ShownProbe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!done_ && event->type() == QEvent::Paint) {
            done_ = true;
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            std::printf("shown %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            std::fflush(stdout);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

inline void InstallShownProbe(QWidget& window)
{
    if (std::getenv("KORVANO_BENCH_SHOWN")) window.installEventFilter(new ShownProbe(&window));
}
