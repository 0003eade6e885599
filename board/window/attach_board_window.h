// Puts the "Virtuelles Board" window beside a tool's window when the tool
// runs on the virtual board, with a menu "Board" / "Virtuelles Board" to
// close and reopen it and "Neuer Chip" to swap the chip. Without the virtual board the tool stays as it is.
#pragma once

#include <QRect>
#include <QSize>

class BoardWindow;
class QMainWindow;
class QWidget;
class VirtualBoard;

// Whether any of KORVANO_COM1..KORVANO_COM9 is "virtual": the board is then
// in use by this tool.
bool BoardInUse();

// The window on TheVirtualBoard(), shown beside the tool; null when the
// board is not in use.
BoardWindow* AttachBoardWindow(QMainWindow* tool);
// The same on a given board, whatever the environment says (tests).
BoardWindow* AttachBoardWindow(QMainWindow* tool, VirtualBoard& board);

// Where a tool and its board window go on the screen's free area `room`,
// both as frame geometries (title bar and borders included): side by side
// in the middle when both fit whole; else the tool at the left edge and the
// board window over the rest of the width (at least minBoardWidth), its
// content scrolling. Never taller than the room.
struct SideBySide {
    QRect tool;
    QRect board;
};
SideBySide PlaceSideBySide(const QRect& room, const QSize& toolFrame, const QSize& boardFrame,
                           int minBoardWidth = 320);

// Moves the tool and sizes the board window by PlaceSideBySide on the
// tool's screen. A window manager adds its frame only after a window
// appears: until then its size is estimated, and the windows are placed
// again once a frame is known (see AttachBoardWindow).
void PlaceBesideTool(QWidget* tool, QWidget* window);
