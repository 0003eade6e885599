#include "board/window/attach_board_window.h"

#include "board/board_port.h"
#include "board/window/board_window.h"
#include "board/window_labels.h"
#include "serial/com_ports.h"
#include "serial/serial_line.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>

bool BoardInUse()
{
    for (const ComEntry& e : ListComPorts().entries)
        if (e.source == ComEntry::Source::Virtual) return true;
    return false;
}

namespace {

constexpr int kGap = 8;
// A frame the window manager has not drawn yet: taken as large as common
// desktops draw it, so that the windows fit until the real one is known.
constexpr QMargins kFrameEstimate(8, 32, 8, 8);

// The window manager's frame around a window; null until it is known.
QMargins FrameOf(const QWidget* w)
{
    const QWindow* handle = w->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

QMargins FrameOr(const QWidget* w, const QMargins& otherwise)
{
    const QMargins frame = FrameOf(w);
    return frame.isNull() ? otherwise : frame;
}

QSize Grown(const QSize& size, const QMargins& frame)
{
    return {size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom()};
}

// Puts the window's frame (not its content) at `at`. Before the window
// exists, and once its frame is known, a move does that; in between (shown,
// the frame not drawn yet) a move would put the content there and the title
// bar above it.
void MoveFrameTo(QWidget* w, const QPoint& at)
{
    QWindow* handle = w->windowHandle();
    if (handle && FrameOf(w).isNull())
        handle->setFramePosition(at);
    else
        w->move(at);
}

// Places the two again when the board window first appears (its labels
// take their styled sizes only then) and once the window manager has drawn
// a frame that differs from the one they were placed with; the user's own
// moves leave the frames as they are and so are left alone.
class PlaceWhenFramed : public QObject {
public:
    PlaceWhenFramed(QWidget* tool, QWidget* window) : QObject(window), tool_(tool), window_(window)
    {
        tool->installEventFilter(this);
        window->installEventFilter(this);
        Place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type type = e->type();
        const bool firstShow = watched == window_ && type == QEvent::Show && !shown_;
        if (firstShow) shown_ = true;
        if (!placing_ && (firstShow || ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
                                        (FrameOf(tool_) != toolFrame_ || FrameOf(window_) != windowFrame_))))
            Place();
        return QObject::eventFilter(watched, e);
    }

private:
    void Place()
    {
        placing_ = true;
        toolFrame_ = FrameOf(tool_);
        windowFrame_ = FrameOf(window_);
        PlaceBesideTool(tool_, window_);
        placing_ = false;
    }

    QWidget* tool_;
    QWidget* window_;
    QMargins toolFrame_;
    QMargins windowFrame_;
    bool placing_ = false;
    bool shown_ = false;
};

}  // namespace

SideBySide PlaceSideBySide(const QRect& room, const QSize& toolFrame, const QSize& boardFrame, int minBoardWidth)
{
    const int height = std::min(boardFrame.height(), room.height());
    const int top = room.top() + std::max(0, (room.height() - std::max(toolFrame.height(), height)) / 2);
    const int both = toolFrame.width() + kGap + boardFrame.width();
    if (both <= room.width()) {
        const int left = room.left() + (room.width() - both) / 2;
        return {QRect(QPoint(left, top), toolFrame),
                QRect(left + toolFrame.width() + kGap, top, boardFrame.width(), height)};
    }
    // No room for both whole: the board window takes what the tool leaves,
    // scrolling its content; only a very small screen makes them overlap.
    const int width = std::min(room.width(), std::max(minBoardWidth, room.width() - toolFrame.width() - kGap));
    return {QRect(QPoint(room.left(), top), toolFrame),
            QRect(room.right() + 1 - width, top, width, height)};
}

void PlaceBesideTool(QWidget* tool, QWidget* window)
{
    const QScreen* screen = tool->screen();
    if (!screen) {
        window->resize(window->sizeHint());
        MoveFrameTo(window, tool->frameGeometry().topRight() + QPoint(kGap + 1, 0));
        return;
    }
    const QMargins toolFrame = FrameOr(tool, kFrameEstimate);
    // The board window gets the same kind of frame as the tool until its own is known.
    const QMargins windowFrame = FrameOr(window, toolFrame);
    const SideBySide placed = PlaceSideBySide(screen->availableGeometry(), Grown(tool->size(), toolFrame),
                                              Grown(window->sizeHint(), windowFrame));
    MoveFrameTo(tool, placed.tool.topLeft());
    window->resize(placed.board.size().shrunkBy(windowFrame));
    MoveFrameTo(window, placed.board.topLeft());
}

BoardWindow* AttachBoardWindow(QMainWindow* tool)
{
    if (!BoardInUse()) return nullptr;
    return AttachBoardWindow(tool, TheVirtualBoard());
}

BoardWindow* AttachBoardWindow(QMainWindow* tool, VirtualBoard& board)
{
    // A window of its own, closed and deleted with the tool.
    auto* window = new BoardWindow(board, tool);

    QMenu* menu = tool->menuBar()->addMenu("Board");
    menu->setObjectName("BoardMenu");
    QAction* entry = menu->addAction(QString::fromUtf8(label::kBoardWindow));
    entry->setObjectName("VirtuellesBoard");
    entry->setCheckable(true);
    QObject::connect(entry, &QAction::toggled, window, [window](bool on) {
        if (on) {
            window->show();
            window->raise();
        } else {
            window->hide();
        }
    });
    QObject::connect(window, &BoardWindow::closed, entry, [entry] { entry->setChecked(false); });
    // The chip is kept between starts, as a real one; this swaps it.
    QAction* fresh = menu->addAction("Neuer Chip");
    fresh->setObjectName("NeuerChip");
    fresh->setToolTip("Setzt einen neuen ATtiny13 ein: Flash und EEPROM gel\u00f6scht, Fuses wie ab Werk");
    QObject::connect(fresh, &QAction::triggered, window, [window, &board] {
        std::string why;
        if (!board.NewChip(why)) window->TellHeldElsewhere();
        window->Refresh();
    });

    new PlaceWhenFramed(tool, window);
    entry->setChecked(true);
    return window;
}
