// A tool and its "Virtuelles Board" window on the small screens of school
// computers: both wholly on the screen with their frames, side by side.
// Built once per tool (KORVA_TOOL_HEADER names its window, TForm1 in both).
#include KORVA_TOOL_HEADER

#include "board/board_time.h"
#include "board/virtual_board.h"
#include "board/window/attach_board_window.h"
#include "board/window/board_window.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Two offscreen screens side by side, 1024 x 768 and 1280 x 1024, set
// before the application starts (the offscreen platform reads them from a
// file, named relative to the working folder: the platform's options are
// separated by colons, as a Windows drive is). Left alone when the test runs
// on a real display.
class TwoScreens {
public:
    TwoScreens()
    {
        const char* qpa = std::getenv("QT_QPA_PLATFORM");
        if (qpa && *qpa && std::string(qpa) != "offscreen") return;
        file_ = "korvano-screens-" + std::to_string(getpid()) + ".json";
        std::ofstream(file_) << R"({"screens": [
            {"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768},
            {"name": "large", "x": 1024, "y": 0, "width": 1280, "height": 1024}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file_.generic_string()).c_str(), 1);
    }
    ~TwoScreens()
    {
        std::error_code ignored;
        if (!file_.empty()) std::filesystem::remove(file_, ignored);
    }

private:
    std::filesystem::path file_;
};
const TwoScreens twoScreens;

std::string Text(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

QSize Grown(const QSize& size, const QMargins& frame)
{
    return {size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom()};
}

// What the screens demand: both frames inside the free area, apart, the
// tool whole; the board window whole where the room allows, else over all
// the width the tool leaves (its content scrolls).
void ExpectSideBySide(const QRect& room, const QRect& tool, const QRect& board, const QSize& boardWhole)
{
    SCOPED_TRACE("room " + Text(room) + ", tool " + Text(tool) + ", board " + Text(board));
    EXPECT_TRUE(room.contains(tool));
    EXPECT_TRUE(room.contains(board));
    EXPECT_FALSE(tool.intersects(board));
    EXPECT_LE(board.height(), boardWhole.height());
    if (tool.width() + 8 + boardWhole.width() <= room.width()) {
        EXPECT_EQ(board.width(), boardWhole.width());
    } else {
        EXPECT_EQ(tool.left(), room.left());
        EXPECT_EQ(board.right(), room.right());
    }
    EXPECT_GE(board.width(), 320);
}

}  // namespace

// The real windows, placed when the board window is attached, as the
// program does it after showing the tool.
TEST(ToolOnScreen, BesideItsBoardWindowOnBothScreens)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() != 2) GTEST_SKIP() << "not the two offscreen screens (a real display)";
    VirtualClock clock;
    VirtualBoard board(clock);
    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        TForm1 tool;
        tool.move(screen->geometry().topLeft() + QPoint(200, 150));  // where the desktop put it
        tool.show();
        BoardWindow* window = AttachBoardWindow(&tool, board);
        QApplication::processEvents();
        ASSERT_EQ(tool.screen(), screen);
        const QRect toolFrame = tool.frameGeometry();
        const QRect boardFrame = window->frameGeometry();
        EXPECT_EQ(toolFrame.size(), Grown(tool.size(), tool.windowHandle()->frameMargins()));
        ExpectSideBySide(screen->availableGeometry(), toolFrame, boardFrame,
                         Grown(window->sizeHint(), window->windowHandle()->frameMargins()));
        // The frames stand where the placement put them: the frame, not
        // the content, at the computed corner.
        const SideBySide placed =
            PlaceSideBySide(screen->availableGeometry(), toolFrame.size(),
                            Grown(window->sizeHint(), window->windowHandle()->frameMargins()));
        EXPECT_EQ(Text(toolFrame), Text(placed.tool));
        EXPECT_EQ(Text(boardFrame), Text(placed.board));
    }
}

// The placement with the frames window managers draw (the offscreen
// platform draws 2 pixels) and a desktop panel taking part of the screen.
TEST(ToolOnScreen, PlacementWithTheFramesOfCommonDesktops)
{
    VirtualClock clock;
    VirtualBoard board(clock);
    TForm1 tool;
    tool.show();  // its size is fixed once shown
    BoardWindow window(board, nullptr);
    const struct {
        const char* name;
        QMargins frame;
    } frames[] = {
        {"thin borders, title bar 20", {1, 20, 1, 5}},
        {"Windows 10", {8, 31, 8, 8}},
        {"title bar 37, no borders", {0, 37, 0, 0}},
    };
    const QRect rooms[] = {{0, 0, 1024, 768}, {0, 0, 1280, 1024}, {0, 0, 1024, 728}, {0, 32, 1280, 992}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        for (const QRect& room : rooms) {
            const QSize toolFrame = Grown(tool.size(), f.frame);
            const QSize boardWhole = Grown(window.sizeHint(), f.frame);
            const SideBySide placed = PlaceSideBySide(room, toolFrame, boardWhole);
            EXPECT_EQ(placed.tool.size(), toolFrame);
            ExpectSideBySide(room, placed.tool, placed.board, boardWhole);
        }
    }
}
