// Cost of one Timer1Timer tick at its worst: 500 bytes waiting (more are
// purged), shown in both memos, with the memos already holding a long
// session and the window live (offscreen). Prints the tick's own time and
// the time with the repaint that follows it; the core alone for comparison.
#include "testbench/ui/form.h"

#include "serial/serial_line.h"
#include "tests/support/recording_port.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Wall = std::chrono::steady_clock;

double Ms(Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// 500 bytes as a device might send them: three-digit numbers (the longest
// decimal lines), text, CR LF now and then.
void Queue500(RecordingLog& log, int round)
{
    for (int i = 0; i < 500; ++i) {
        const int k = (i + round) % 50;
        log.rx.push_back(k == 48 ? 13 : k == 49 ? 10 : 200 + k);
    }
}

void Report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %7.3f ms  p90 %7.3f ms  max %7.3f ms  (%zu ticks)\n", what,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (char n = '1'; n <= '9'; ++n) setenv((std::string("KORVANO_COM") + n).c_str(), "virtual", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    const int sessionTicks = argc > 1 ? std::atoi(argv[1]) : 2000;  // 500 bytes each
    const int measured = argc > 2 ? std::atoi(argv[2]) : 100;

    FakePort fake;
    TForm1 form;
    form.show();
    form.TabControl1->setCurrentIndex(TForm1::TabTerminal);
    form.Timer1->stop();  // ticks are run by hand
    QApplication::processEvents();

    const auto fill = Wall::now();
    for (int t = 0; t < sessionTicks; ++t) {
        Queue500(*fake.log, t);
        form.Timer1Timer();
        if (t % 100 == 0) QApplication::processEvents();
        fake.log->trace.clear();
    }
    QApplication::processEvents();
    std::printf("session: %d bytes received in %.0f ms; MemoBinIn %d lines, MemoTextIn %d lines\n",
                sessionTicks * 500, Ms(Wall::now() - fill), form.MemoBinIn->blockCount(),
                form.MemoTextIn->blockCount());

    std::vector<double> tick, withPaint;
    for (int t = 0; t < measured; ++t) {
        Queue500(*fake.log, t);
        const auto t0 = Wall::now();
        form.Timer1Timer();
        const auto t1 = Wall::now();
        form.MemoBinIn->repaint();
        form.MemoTextIn->repaint();
        QApplication::processEvents();
        const auto t2 = Wall::now();
        tick.push_back(Ms(t1 - t0));
        withPaint.push_back(Ms(t2 - t0));
        fake.log->trace.clear();
    }
    Report("Timer1Timer, 500 bytes, widgets live", tick);
    Report("Timer1Timer + repaint of both memos", withPaint);

    std::vector<double> core;
    ReceiveMemos memos = form.terminal_.memos;
    for (int t = 0; t < measured; ++t) {
        Queue500(*fake.log, t);
        const auto t0 = Wall::now();
        ReceivePoll(memos);
        core.push_back(Ms(Wall::now() - t0));
        fake.log->trace.clear();
    }
    Report("ReceivePoll alone (no widgets)", core);
    return 0;
}
