// Puts the "Virtuelles Board" window beside a tool's window when the tool
// runs on the virtual board, with a menu "Board" / "Virtuelles Board" to
// close and reopen it and "Neuer Chip" to swap the chip. Without the virtual board the tool stays as it is.
#pragma once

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

// Beside the tool, on the right when the screen has room, else on the left;
// when neither side has room for the whole window, the tool moves to the
// screen's left edge and the board window takes the rest of the width,
// scrolling its content. Never taller than the screen.
void PlaceBesideTool(QWidget* tool, QWidget* window);
