// The board window's "Logikanalysator" headless, on blink running on the
// virtual board (virtual clock): a paused record shows the cursors' Δt and
// the pulse's period, frequency and duty; it stands while the chip runs on;
// a single trigger stops at its edge; the export writes the shown span.
#include "board/pin_analysis.h"
#include "board/pin_export.h"
#include "board/window/board_window.h"
#include "board/window/logic_analyzer.h"
#include "tests/board/serial_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace {

class LogicAnalyzerTest : public SerialTest {
protected:
    void SetUp() override
    {
        SerialTest::SetUp();
        InstallHex(KORVA_EXAMPLES_DIR "/blink/blink.hex");
        Fuses(0x79, 0xFF);   // 4.8 MHz with the 9.6 MHz byte: 961.7244 ms a period
        window = std::make_unique<BoardWindow>(*board);
        Run();
    }
    void TearDown() override
    {
        window.reset();
        SerialTest::TearDown();
    }
    LogicAnalyzer& Analyzer() { return *window->Analyzer; }
    std::string Shown(QLabel* label) { return label->text().toStdString(); }
    std::vector<BoardNs> Pb0Rises() { return EdgesIn(board->Record(), 0, Edge::Rising, 0, board->Now()); }

    std::unique_ptr<BoardWindow> window;
};

}  // namespace

TEST_F(LogicAnalyzerTest, PausedRecordShowsTheCursorsAndThePulseUnderA)
{
    EXPECT_EQ(window->Tabs->tabText(1).toStdString(), "Logikanalysator");
    Delay(3000);
    LogicAnalyzer& a = Analyzer();
    a.Refresh();
    a.Pause();
    EXPECT_EQ(a.RunPause->text().toStdString(), "Weiter");
    const std::vector<BoardNs> rises = Pb0Rises();
    // rises[0], rises[1]: DTR's level at the start, blink's output then.
    ASSERT_GE(rises.size(), 5u);
    a.SetCursors(rises[2] + 100 * kNsPerMs, rises[3], 0);
    EXPECT_EQ(Shown(a.CursorA), "A: 1,1257 s");
    EXPECT_EQ(Shown(a.CursorB), "B: 1,9875 s");
    EXPECT_EQ(Shown(a.DeltaT), "\u0394t (B \u2212 A): 861,7244 ms");
    EXPECT_EQ(Shown(a.Frequency), "PB0 unter A: Periode 961,7244 ms, Frequenz 1,0398 Hz");
    EXPECT_EQ(Shown(a.Duty), "Tastgrad 50,0 %");
    // The supply under A: no pulse.
    a.SetCursors(rises[2], rises[3], 5);
    EXPECT_EQ(Shown(a.Frequency), "VCC unter A: keine ganze Periode");

    // Clicks: left sets A and the channel of its row, right sets B.
    QWidget* traces = a.findChild<QWidget*>("AnalyzerTraces");
    ASSERT_NE(traces, nullptr);
    traces->resize(34 + 400, 6 * 30 + 18);   // names, then 400 columns; rows of 30
    a.Refresh();
    const auto click = [&](Qt::MouseButton button, int x, int y) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), traces->mapToGlobal(QPointF(x, y)), button,
                          button, Qt::NoModifier);
        QApplication::sendEvent(traces, &press);
    };
    click(Qt::LeftButton, 34 + 100, 2 * 30 + 15);
    click(Qt::RightButton, 34 + 300, 15);
    EXPECT_EQ(Shown(a.CursorA), "A: " + DurationWords(a.View().AtX(100)));
    EXPECT_EQ(Shown(a.CursorB), "B: " + DurationWords(a.View().AtX(300)));
    EXPECT_EQ(Shown(a.Frequency), "PB2 unter A: keine ganze Periode");

    // The display stands while the chip runs on; the record goes on.
    a.SetCursors(rises[2] + 100 * kNsPerMs, rises[3], 0);
    const AnalyzerView before = a.View();
    Delay(2000);
    window->Refresh();
    a.Refresh();
    EXPECT_EQ(a.View().start, before.start);
    EXPECT_EQ(Shown(a.DeltaT), "\u0394t (B \u2212 A): 861,7244 ms");
    EXPECT_GT(Pb0Rises().size(), rises.size());
    a.RunPause->click();
    EXPECT_FALSE(a.Paused());
    EXPECT_EQ(a.View().End(), board->Now());

    // Zoom steps the span; scrolling holds the display where it goes.
    a.ZoomIn->click();
    EXPECT_EQ(a.View().span, kNsPerSecond);
    EXPECT_EQ(Shown(a.SpanText), "Zeitspanne 1,0000 s");
    a.Scroll->setValue(a.Scroll->minimum());
    EXPECT_TRUE(a.Paused());
    EXPECT_EQ(a.View().start, 0);
    EXPECT_EQ(Shown(a.SpanText), "Zeitspanne 1,0000 s, angehalten");
}

TEST_F(LogicAnalyzerTest, SingleTriggerStopsAtTheEdgeAndTheExportHoldsTheShownSpan)
{
    LogicAnalyzer& a = Analyzer();
    a.SetSpan(200 * kNsPerMs);
    a.TriggerChannel->setCurrentIndex(0);
    a.TriggerEdge->setCurrentIndex(1);    // falling
    a.TriggerMode->setCurrentIndex(1);    // once: armed now
    const BoardNs armed = board->Now();
    EXPECT_EQ(Shown(a.TriggerState), "wartet auf die Flanke \u2026");
    Delay(1500);
    a.Refresh();
    const BoardNs edge = FirstEdgeAfter(board->Record(), 0, Edge::Falling, armed);
    ASSERT_GT(edge, 0);
    EXPECT_TRUE(a.Paused());
    EXPECT_EQ(a.View().start, edge - 20 * kNsPerMs);
    EXPECT_EQ(Shown(a.TriggerState), "ausgel\u00f6st bei " + DurationWords(edge));

    const std::string path = (std::filesystem::temp_directory_path() /
                              ("korva-analyzer-window-" + std::to_string(::getpid()) + ".vcd"))
                                 .string();
    QString error;
    ASSERT_TRUE(a.Export(QString::fromStdString(path), true, error)) << error.toStdString();
    std::stringstream text;
    {
        std::ifstream in(path, std::ios::binary);   // closed before the file goes (Windows)
        text << in.rdbuf();
    }
    EXPECT_EQ(text.str(), VcdText(board->Record().Span(a.View().start, a.View().End()), a.View().End()));
    std::filesystem::remove(path);

    // Repeated: the display runs again and stands at the newest edge that
    // has the span's rest after it.
    a.TriggerMode->setCurrentIndex(2);
    EXPECT_FALSE(a.Paused());
    Delay(1500);
    a.Refresh();
    const BoardNs newest = LastEdgeAtOrBefore(board->Record(), 0, Edge::Falling, board->Now() - 180 * kNsPerMs);
    EXPECT_GT(newest, edge);
    EXPECT_EQ(a.View().start, newest - 20 * kNsPerMs);
    EXPECT_FALSE(a.Paused());

    // A folder is no file to write.
    EXPECT_FALSE(a.Export(QString::fromStdString(std::filesystem::temp_directory_path().string()), false, error));
    EXPECT_NE(error.toStdString().find("nicht geschrieben"), std::string::npos) << error.toStdString();
}
