// The board window's "Register" tab: the running chip's I/O registers
// (board/register_view_data.h: the table of its part's family) with their
// address, value, bits and German meaning, read at each refresh of the
// window; a value that changed since the last refresh is highlighted
// until the next. Each register's row opens to its named bits.
#pragma once

#include <QWidget>

#include <span>
#include <vector>

class QLabel;
class QTreeWidget;
class VirtualBoard;
struct RegisterRow;

class RegisterView : public QWidget {
    Q_OBJECT
public:
    explicit RegisterView(VirtualBoard& board, QWidget* parent = nullptr);

    // Reads the registers from the chip (the board has caught up).
    void Refresh();

    enum Column { Name, Address, Value, Bits, Meaning, Columns };
    QLabel* Note = nullptr;          // why no values are shown
    QTreeWidget* Table = nullptr;

private:
    void Build(std::span<const RegisterRow> rows);

    VirtualBoard& board_;
    std::span<const RegisterRow> rows_;
    std::vector<unsigned> last_;     // values at the last refresh
    bool haveLast_ = false;
};
