#include "board/window/register_view.h"

#include "board/register_view_data.h"
#include "board/running_chip.h"
#include "board/virtual_board.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor kChanged(255, 236, 140);

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "1000 0011"; two bytes for a 16-bit value.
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
    Table->setHeaderLabels({"Register", "Adresse", "Wert", "Bits", "Bedeutung"});
    Table->setRootIsDecorated(true);
    Table->setUniformRowHeights(true);
    Table->setAlternatingRowColors(true);
    Table->setSelectionMode(QAbstractItemView::NoSelection);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setFamilies({fixed.family(), "DejaVu Sans Mono"});
    fixed.setStyleHint(QFont::TypeWriter);
    Table->setFont(fixed);
    Table->header()->setStretchLastSection(true);
    layout->addWidget(Table, 1);
}

void RegisterView::Build(std::span<const RegisterRow> rows)
{
    Table->clear();
    rows_ = rows;
    haveLast_ = false;
    for (const RegisterRow& row : rows) {
        auto* item = new QTreeWidgetItem(Table);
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
        }
    }
    for (int c = Name; c < Meaning; ++c) Table->resizeColumnToContents(c);
    Table->setColumnWidth(Bits, Table->fontMetrics().horizontalAdvance("0000 0000 0000 0000") + 12);
    Table->setColumnWidth(Value, Table->fontMetrics().horizontalAdvance("0x0000") + 16);
}

void RegisterView::Refresh()
{
    const std::span<const RegisterRow> rows = RegistersOf(board_.GetChip().Memory().GetPart());
    if (rows.data() != rows_.data()) Build(rows);
    RunningChip* runner = board_.Runner();
    const AvrCore* core = runner ? runner->Core() : nullptr;
    if (!core) {
        Note->setText(QString::fromUtf8("Der Chip führt gerade kein Programm aus (ohne Versorgung, RES an GND "
                                        "oder leerer Flash): keine Registerwerte."));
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
    Note->hide();
    const RegisterValues values = RegisterValues::Read(rows_, *core);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const RegisterRow& row = rows_[i];
        const unsigned v = values.values[i];
        QTreeWidgetItem* item = Table->topLevelItem(static_cast<int>(i));
        item->setText(Value, QString::fromStdString(RegisterHex(row, v)));
        item->setText(Bits, Binary(row, v));
        const QString meaning = QString::fromStdString(values.Meaning(i));
        item->setText(Meaning, meaning);
        item->setToolTip(Meaning, meaning);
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
    last_ = values.values;
    haveLast_ = true;
}
