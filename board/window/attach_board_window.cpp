#include "board/window/attach_board_window.h"

#include "board/board_port.h"
#include "board/window/board_window.h"
#include "serial/com_ports.h"
#include "serial/serial_line.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>

bool BoardInUse()
{
    for (const ComEntry& e : ListComPorts().entries)
        if (e.source == ComEntry::Source::Virtual) return true;
    return false;
}

void PlaceBesideTool(QWidget* tool, QWidget* window)
{
    constexpr int kGap = 8;
    const QSize full = window->sizeHint();
    const QRect frame = tool->frameGeometry();
    const QScreen* screen = tool->screen();
    if (!screen) {
        window->resize(full);
        window->move(frame.right() + kGap, frame.top());
        return;
    }
    const QRect room = screen->availableGeometry();
    // The title bar and borders the window manager adds around the window.
    const int decoW = std::max(0, frame.width() - tool->width());
    const int decoH = std::max(0, frame.height() - tool->height());
    const int height = std::min(full.height(), room.height() - decoH);
    const int rightRoom = room.right() - frame.right() - kGap - decoW;
    const int leftRoom = frame.left() - kGap - room.left() - decoW;
    QPoint at;
    int width = full.width();
    if (rightRoom >= full.width()) {
        at = QPoint(frame.right() + kGap, frame.top());
    } else if (leftRoom >= full.width()) {
        at = QPoint(frame.left() - kGap - decoW - full.width(), frame.top());
    } else {
        // No side has room: the tool moves to the screen's left edge and the
        // board window takes the rest, scrolling what does not fit.
        tool->move(room.left(), room.top());
        const int left = room.left() + frame.width() + kGap;
        width = std::max(320, std::min(full.width(), room.right() - left - decoW));
        at = QPoint(std::min(left, room.right() - decoW - width), room.top());
    }
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() - decoH - height)));
    window->resize(width, height);
    window->move(at);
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
    QAction* entry = menu->addAction("Virtuelles Board");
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

    PlaceBesideTool(tool, window);
    // Once the window manager has placed the tool, place again beside it.
    QTimer::singleShot(0, window, [tool, window] { PlaceBesideTool(tool, window); });
    entry->setChecked(true);
    return window;
}
