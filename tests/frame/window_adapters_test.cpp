// A memo as the hex listing's box: its lines are the memo's own, the one
// empty line after Clear and Append("") counted like any other.
#include "frame/window_adapters.h"

#include "tests/e2e/queued_input.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    const char* before;              // the memo's text when the listing starts
    std::vector<std::string> steps;  // "C" Clear, "A..." Append, "L..." AddToLast
    const char* after;
    int count;
};

TEST(MemoListing, CountsTheMemosLines)
{
    const Case cases[] = {
        {"nothing yet", "", {}, "", 0},
        {"text the user typed", "x\ny", {}, "x\ny", 2},
        {"cleared", "x\ny", {"C"}, "", 0},
        {"one empty line", "x", {"C", "A"}, "", 1},
        {"a load's first lines", "x", {"C", "A", "A0000 ", "L 01"}, "\n0000  01", 2},
        {"appended below typed text", "x", {"Aa"}, "x\na", 2},
        {"added to an empty memo", "", {"Lab"}, "ab", 1},
        {"continuation line", "", {"C", "A", "A0000 ", "A     ", "L 11"}, "\n0000 \n      11", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit memo;
        memo.setPlainText(c.before);
        MemoListing listing(&memo);
        for (const std::string& step : c.steps) {
            const std::string text = step.substr(1);
            if (step[0] == 'C') listing.Clear();
            if (step[0] == 'A') listing.Append(text);
            if (step[0] == 'L') listing.AddToLast(text);
        }
        EXPECT_EQ(memo.toPlainText().toStdString(), c.after);
        EXPECT_EQ(listing.Count(), c.count);
    }
}

}  // namespace

// While a sequence runs its window is held, yet at its start and at each
// progress step the other windows' timers (the board window's refresh) and
// pending repaints run; a click on the held window does not.
TEST(WindowSequenceUi, ProgressStepsLetTimersRunButNoInput)
{
    QWidget window;
    auto* button = new QPushButton("x", &window);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    QTimer other;  // another window's refresh
    int ticks = 0;
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(0);
    {
        QProgressBar bar;
        WindowSequenceUi ui(&window, nullptr, &bar, nullptr);
        EXPECT_GE(ticks, 1);  // at the start
        const int atStart = ticks;
        PostClick(button);
        ui.SetPosition(1);
        EXPECT_GT(ticks, atStart);
        EXPECT_EQ(clicks, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);  // dropped: it came while the window was held
}
