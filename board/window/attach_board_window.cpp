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

bool BoardInUse()
{
    for (const ComEntry& e : ListComPorts().entries)
        if (e.source == ComEntry::Source::Virtual) return true;
    return false;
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

    // Beside the tool, on the right when the screen has room, else on the left.
    window->adjustSize();
    const QRect frame = tool->frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (const QScreen* screen = tool->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.x() + window->width() > room.right() && frame.left() - 8 - window->width() >= room.left())
            at.setX(frame.left() - 8 - window->width());
    }
    window->move(at);
    entry->setChecked(true);
    return window;
}
