// Puts the "Virtuelles Board" window beside a tool's window when the tool
// runs on the virtual board, with a menu "Board" / "Virtuelles Board" to
// close and reopen it. Without the virtual board the tool stays as it is.
#pragma once

class BoardWindow;
class QMainWindow;
class VirtualBoard;

// Whether any of KORVANO_COM1..KORVANO_COM9 is "virtual": the board is then
// in use by this tool.
bool BoardInUse();

// The window on TheVirtualBoard(), shown beside the tool; null when the
// board is not in use.
BoardWindow* AttachBoardWindow(QMainWindow* tool);
// The same on a given board, whatever the environment says (tests).
BoardWindow* AttachBoardWindow(QMainWindow* tool, VirtualBoard& board);
