#include "board/window/register_view.h"

#include "board/register_view_data.h"
#include "board/running_chip.h"
#include "board/virtual_board.h"
#include "board/window_labels.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kChanged(255, 236, 140);

// The meaning's cell as high as its text needs at the column's width
// (the tree itself sizes every row for one line).
class WrappingDelegate : public QStyledItemDelegate {
public:
    explicit WrappingDelegate(QTreeWidget* tree) : QStyledItemDelegate(tree), tree_(tree) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // One line in the other columns, whatever their width.
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int line = option.fontMetrics.height() + 4;
        // The width the style paints the text in (its margin on each side).
        const int margin = tree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree_) + 1;
        const int width = tree_->columnWidth(RegisterView::Meaning) - 2 * margin;
        if (index.column() != RegisterView::Meaning || width <= 0) return {size.width(), line};
        const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap,
                                                           index.data().toString());
        return {size.width(), std::max(line, text.height() + 4)};
    }

private:
    QTreeWidget* tree_;
};

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "1000 0011".
QString Binary(const RegisterRow& row, unsigned v)
{
    QString s;
    for (int b = 8 * row.bytes - 1; b >= 0; --b) {
        s += QChar((v >> b) & 1 ? '1' : '0');
        if (b % 4 == 0 && b) s += ' ';
    }
    return s;
}

}  // namespace

RegisterView::RegisterView(VirtualBoard& board, QWidget* parent) : QWidget(parent), board_(board)
{
    setObjectName("RegisterView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    Note = new QLabel;
    Note->setObjectName("RegisterNote");
    Note->setWordWrap(true);
    layout->addWidget(Note);
    Table = new QTreeWidget;
    Table->setObjectName("RegisterTable");
    Table->setColumnCount(Columns);
    Table->setHeaderLabels({"Register", "Adr.", "Wert", "Bits", "Bedeutung"});
    Table->setRootIsDecorated(true);
    // The meaning wraps where the window is narrow (beside a tool on 1024 x 768).
    Table->setWordWrap(true);
    Table->setItemDelegate(new WrappingDelegate(Table));
    Table->setAlternatingRowColors(true);
    Table->setSelectionMode(QAbstractItemView::NoSelection);
    Table->headerItem()->setToolTip(Address, "I/O-Adresse");
    Table->header()->setStretchLastSection(true);
    // Row heights follow the meaning's column when it changes width.
    connect(Table->header(), &QHeaderView::sectionResized, Table, [this](int column) {
        if (column == Meaning) QTimer::singleShot(0, Table, [this] { Table->doItemsLayout(); });
    });
    layout->addWidget(Table, 1);
}

void RegisterView::Build(std::span<const RegisterRow> rows)
{
    // Numbers in a fixed font, so that bits and digits line up; words not.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setFamilies({fixed.family(), "DejaVu Sans Mono"});
    fixed.setStyleHint(QFont::TypeWriter);
    Table->clear();
    rows_ = rows;
    haveLast_ = false;
    for (const RegisterRow& row : rows) {
        auto* item = new QTreeWidgetItem(Table);
        for (int c : {Address, Value, Bits}) item->setFont(c, fixed);
        item->setText(Name, Text(row.name));
        item->setText(Address, row.address < 0 ? QString() : QString::asprintf("0x%02X", row.address - 0x20));
        item->setToolTip(Address, row.address < 0 ? QString()
                                                  : QString::asprintf("I/O-Adresse 0x%02X, Datenadresse 0x%02X",
                                                                      row.address - 0x20, row.address));
        for (int b = 0; b < 8; ++b) {
            const std::string_view name = row.bits[static_cast<std::size_t>(b)];
            if (name.empty()) continue;
            auto* bit = new QTreeWidgetItem(item);
            bit->setText(Name, Text(name));
            bit->setText(Address, QString("Bit %1").arg(7 - b));
            bit->setFont(Value, fixed);
        }
    }
    Table->resizeColumnToContents(Name);
    const QFontMetrics m(fixed);
    Table->setColumnWidth(Address, std::max(m.horizontalAdvance("Bit 7"), Table->fontMetrics().horizontalAdvance("Adr.")) + 12);
    Table->setColumnWidth(Value, m.horizontalAdvance("0x0000") + 12);
    Table->setColumnWidth(Bits, m.horizontalAdvance("0000 0000") + 12);
}

void RegisterView::Refresh()
{
    const std::span<const RegisterRow> rows = RegistersOf(board_.GetChip().Memory().GetPart());
    if (rows.data() != rows_.data()) Build(rows);
    RunningChip* runner = board_.Runner();
    const AvrCore* core = runner ? runner->Core() : nullptr;
    if (!core) {
        const bool starting = runner && runner->What() == ChipRun::Starting;
        Note->setText(starting ? QString::fromUtf8("Der Chip startet (Anlaufzeit der SUT-Fuses): noch keine "
                                                   "Registerwerte.")
                               : QString::fromUtf8("Der Chip führt gerade kein Programm aus (ohne Versorgung, RES "
                                                   "an GND, leerer Flash oder ein Takt, den das Board nicht hat): "
                                                   "keine Registerwerte."));
        Note->show();
        for (int i = 0; i < Table->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = Table->topLevelItem(i);
            for (int c = Value; c < Columns; ++c) {
                item->setText(c, c == Value ? QString::fromUtf8("\u2013") : QString());
                item->setBackground(c, QBrush());
            }
            for (int k = 0; k < item->childCount(); ++k) item->child(k)->setText(Value, QString());
        }
        haveLast_ = false;
        return;
    }
    // A core that stopped for good keeps the registers it stopped with.
    const bool stopped = runner->What() == ChipRun::Stopped;
    Note->setText(stopped ? QString::fromUtf8("Der Chip ist stehen geblieben (warum: Registerkarte \"%1\", "
                                              "Fehler des Boards); die Werte sind die beim Halt.")
                                .arg(QString::fromUtf8(label::kBoardTab))
                          : QString());
    Note->setVisible(stopped);
    const RegisterValues values = RegisterValues::Read(rows_, *core);
    bool relayout = false;   // a meaning changed: its row's height may too
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const RegisterRow& row = rows_[i];
        const unsigned v = values.values[i];
        QTreeWidgetItem* item = Table->topLevelItem(static_cast<int>(i));
        item->setText(Value, QString::fromStdString(RegisterHex(row, v)));
        // A 16-bit value (SP, PC) has no bits to read one by one.
        if (row.bytes == 1) item->setText(Bits, Binary(row, v));
        const QString meaning = QString::fromStdString(values.Meaning(i));
        if (item->text(Meaning) != meaning) {
            item->setText(Meaning, meaning);
            item->setToolTip(Meaning, meaning);
            relayout = true;
        }
        const bool changed = haveLast_ && last_[i] != v;
        const QBrush brush = changed ? QBrush(kChanged) : QBrush();
        for (int c = Value; c < Columns; ++c)
            if (item->background(c) != brush) item->setBackground(c, brush);
        int child = 0;
        for (int b = 0; b < 8; ++b) {
            if (row.bits[static_cast<std::size_t>(b)].empty()) continue;
            item->child(child++)->setText(Value, (v >> (7 - b)) & 1 ? "1" : "0");
        }
    }
    if (relayout) Table->doItemsLayout();
    last_ = values.values;
    haveLast_ = true;
}
