// An hour of input at 38400 baud (3840 bytes a second, lines of text with
// CR LF) fed to korvatest's Terminal tab on the virtual clock: one
// Timer1Timer tick per 100 ms of virtual time, the window live offscreen
// and repainted once a virtual second. Prints the tick time (median, p90)
// and the memory (resident now, peak) after the first and the last minute.
#include "testbench/ui/form.h"

#include "serial/port_backend.h"
#include "serial/serial_line.h"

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
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Wall = std::chrono::steady_clock;

// A device sending without pause at 38400 baud: the bytes due by the
// virtual clock's time are waiting.
class SendingDevice : public PortBackend {
public:
    explicit SendingDevice(VirtualClock& clock) : clock_(clock) {}
    PortStatus Configure(long) override { return 0; }
    void SetTimeouts(int, int) override {}
    PortStatus Write(std::uint8_t) override { return 0; }
    PortStatus Read(int& byte) override
    {
        byte = Waiting() == 0 ? -1 : static_cast<unsigned char>(kLine[taken_++ % (sizeof kLine - 1)]);
        return 0;
    }
    PortStatus Purge() override
    {
        taken_ = Due();
        return 0;
    }
    PortStatus InQueue(int& count) override
    {
        count = static_cast<int>(Waiting());
        return 0;
    }
    PortStatus SetDtr(bool) override { return 0; }
    PortStatus SetRts(bool) override { return 0; }
    PortStatus SetBreak(bool) override { return 0; }
    PortStatus GetCts(bool& on) override
    {
        on = false;
        return 0;
    }

private:
    static constexpr char kLine[] = "Messwert ADC2 = 0512, ADC3 = 1023\r\n";
    long long Due() const { return static_cast<long long>(clock_.NowMs() * 3.84); }
    long long Waiting() const { return Due() - taken_; }
    VirtualClock& clock_;
    long long taken_ = 0;
};

double Ms(Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void Report(int minute, std::vector<double> ms, const TForm1& form)
{
    std::sort(ms.begin(), ms.end());
    std::printf("minute %2d: tick median %6.3f ms  p90 %6.3f ms  max %6.3f ms | resident %6ld KB  "
                "peak %6ld KB | MemoBinIn %d lines, MemoTextIn %d lines\n",
                minute, ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ResidentKb(), PeakKb(),
                form.MemoBinIn->blockCount(), form.MemoTextIn->blockCount());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // COM1 is the sending device below; no real device is ever opened.
    for (char n = '1'; n <= '9'; ++n) setenv((std::string("KORVANO_COM") + n).c_str(), "virtual", 1);
    setenv("KORVANO_COM1", "/dev/ttyKORVANO-bench", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;

    VirtualClock clock;
    ComScope line;
    line.UseClock(clock).UseOpener([&clock](const std::string&, OpenError&) {
        return std::unique_ptr<PortBackend>(new SendingDevice(clock));
    });
    TForm1 form;
    form.show();
    form.TabControl1->setCurrentIndex(TForm1::TabTerminal);
    form.Timer1->stop();  // ticks are run by hand on the virtual clock
    QApplication::processEvents();
    std::printf("start:     resident %6ld KB  peak %6ld KB\n", ResidentKb(), PeakKb());

    std::vector<double> minute;
    for (int m = 1; m <= minutes; ++m) {
        minute.clear();
        for (int t = 0; t < 600; ++t) {
            clock.Advance(100);
            const auto t0 = Wall::now();
            form.Timer1Timer();
            if (t % 10 == 9) QApplication::processEvents();  // a repaint a second
            minute.push_back(Ms(Wall::now() - t0));
        }
        if (m == 1 || m % 10 == 0 || m == minutes) Report(m, minute, form);
    }
    CloseCom();
    return 0;
}
