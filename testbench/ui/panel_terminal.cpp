// The "Terminal" tab: bytes and text to and from the board.
#include "testbench/ui/form.h"

#include "frame/busy_window.h"
#include "frame/port_setting.h"
#include "serial/serial_line.h"
#include "testbench/core/terminal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// Shrinks the memo's font until a full MemoBinIn line (eleven "200 ") fits
// its width, so each stored line shows as one row of numbers.
void FitFullLine(QPlainTextEdit* memo)
{
    const int room = memo->width() - 2 * memo->frameWidth() -
                     memo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) -
                     2 * static_cast<int>(memo->document()->documentMargin()) - 4;
    const QString full = QString("200 ").repeated(11);
    QFont font = memo->font();
    int px = QFontInfo(font).pixelSize();
    while (px > 8 && QFontMetrics(font).horizontalAdvance(full) > room) font.setPixelSize(--px);
    memo->setFont(font);
}

}  // namespace

void TForm1::BuildTerminalPanel()
{
    auto label = [this](QLabel*& l, const char* name, const char* text, int x, int y) {
        l = new QLabel(text, PanelTerminal);
        l->setObjectName(name);
        l->move(x, y);
    };
    auto memo = [this](QPlainTextEdit*& m, const char* name, int x, int y, int w, int h, bool readOnly) {
        m = new QPlainTextEdit(PanelTerminal);
        m->setObjectName(name);
        m->setGeometry(x, y, w, h);
        m->setReadOnly(readOnly);
    };
    auto box = [this](QCheckBox*& b, const char* name, const char* text, int y, bool ticked) {
        b = new QCheckBox(text, PanelTerminal);
        b->setObjectName(name);
        b->setGeometry(384, y, 89, 17);
        b->setChecked(ticked);
    };
    label(Label8, "Label8", "Bytes senden", 8, 6);
    memo(MemoBinOut, "MemoBinOut", 8, 24, 81, 89, false);
    label(Label9, "Label9", "Bytes empfangen", 97, 6);
    memo(MemoBinIn, "MemoBinIn", 97, 24, 273, 89, true);
    // What the byte field takes, under both byte memos.
    BytesHint = new QLabel(PanelTerminal);
    BytesHint->setObjectName("BytesHint");
    BytesHint->setGeometry(8, 115, 362, 38);
    BytesHint->setWordWrap(true);
    BytesHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ShowByteLineResult({});
    label(Label10, "Label10", "Text senden", 8, 158);
    memo(MemoTextOut, "MemoTextOut", 8, 176, 185, 121, false);
    label(Label11, "Label11", "Text empfangen", 201, 158);
    memo(MemoTextIn, "MemoTextIn", 201, 176, 169, 121, true);

    BaudSel = new QComboBox(PanelTerminal);
    BaudSel->setObjectName("BaudSel");
    BaudSel->setEditable(true);
    BaudSel->setInsertPolicy(QComboBox::NoInsert);
    for (const char* rate : kBaudRates) BaudSel->addItem(rate);
    BaudSel->setGeometry(384, 24, 89, 23);
    label(Label2, "Label2", "Baud", 384, 50);
    box(DTRsel, "DTRsel", "DTR", 84, false);
    box(RTSsel, "RTSsel", "RTS", 108, true);
    box(TXDsel, "TXDsel", "TXD", 132, false);
    box(CTSin, "CTSin", "CTS", 156, false);
    Clear = new QPushButton("Clear", PanelTerminal);
    Clear->setObjectName("Clear");
    Clear->setGeometry(384, 264, 89, 33);

    FitFullLine(MemoBinIn);
    // The receive memos keep no undo history and their newest lines only:
    // a long session would pile them up.
    MemoBinIn->document()->setUndoRedoEnabled(false);
    MemoTextIn->document()->setUndoRedoEnabled(false);
    for (QPlainTextEdit* m : {MemoBinIn, MemoTextIn, MemoBinOut, MemoTextOut})
        m->setMaximumBlockCount(kMemoLineCap);
    // CTSin only shows the input.
    CTSin->setAttribute(Qt::WA_TransparentForMouseEvents);
    CTSin->setFocusPolicy(Qt::NoFocus);
}

namespace {

// The widget text of one stored line.
QString Shown(const std::string& line, bool asText)
{
    return asText ? QString::fromStdU16String(DisplayLine(line)) : QString::fromLatin1(line);
}

// Replaces the memo's lines from `from` to its end by the model's lines
// from there: only the last line and the new ones are touched, so a long
// session costs nothing per tick. When the model dropped its oldest lines
// (the cap), its line from - dropped stands where the memo's line `from`
// stood, and the memo drops as many from its top (same cap). A memo
// scrolled to its end stays there.
void ShowLinesFrom(QPlainTextEdit* memo, const MemoLines& model, int from, int dropped,
                   bool asText)
{
    if (from < 0) return;
    QTextDocument* doc = memo->document();
    from = std::min(from, doc->blockCount() - 1);
    const std::size_t first = static_cast<std::size_t>(std::max(0, from - dropped));
    QString text;
    for (std::size_t i = first; i < model.lines.size(); ++i) {
        if (i > first) text += QChar(u'\n');
        text += Shown(model.lines[i], asText);
    }
    QScrollBar* bar = memo->verticalScrollBar();
    const bool follow = bar->value() == bar->maximum();
    QTextCursor cursor(doc->findBlockByNumber(from));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    if (follow) bar->setValue(bar->maximum());
}

}  // namespace

// Enter in the byte memo sends the line it ends (the memo then shows the
// key as usual); the hint under it says what it takes, or why a line was
// not sent.
void TForm1::Memo1OnkeyPress(QChar key)
{
    if (key != QChar(13)) return;
    ShowByteLineResult(SendByteLine(MemoBinOut->textCursor().block().text().toStdString()));
}

void TForm1::ShowByteLineResult(const ByteLine& line)
{
    const QString form = QString::fromUtf8("Zahlen von 0 bis 255 oder hexadezimal wie 0x41, mehrere durch "
                                           "Leerzeichen getrennt; Enter sendet die Zeile.");
    if (line.refused.empty()) {
        BytesHint->setStyleSheet({});
        BytesHint->setText(form);
        return;
    }
    // Which word, why, and what a byte may be; the line stays in the memo to be typed again.
    QString word = QString::fromStdString(line.refused);
    if (word.size() > 12) word = word.left(12) + QChar(0x2026);
    BytesHint->setStyleSheet("QLabel { color: #c00000; }");
    BytesHint->setText(
        (line.tooLarge ? QString::fromUtf8("\u201e%1\u201c ist gr\u00f6\u00dfer als 255: nichts gesendet. ")
                       : QString::fromUtf8("\u201e%1\u201c ist kein Byte: nichts gesendet. "))
            .arg(word) +
        QString::fromUtf8("Erlaubt sind 0 bis 255 oder 0x00 bis 0xFF."));
}

// Every character typed into the text memo is sent as it is typed.
void TForm1::Memo3OnkeyPress(QChar key) { TextEntryPress(key.unicode()); }

void TForm1::Timer1Timer()
{
    if (BusyWindow::IsBusy(this)) return;  // a tick never runs inside a sequence
    ReceiveMemos& memos = terminal_.memos;
    const PollResult r = ReceivePoll(memos);
    ShowLinesFrom(MemoBinIn, memos.binIn, r.binFrom, r.binDropped, false);
    ShowLinesFrom(MemoTextIn, memos.textIn, r.textFrom, r.textDropped, true);
    CTSin->setChecked(r.ctsIn == 1);
    CheckBoxCTS->setChecked(r.ctsPorts == 1);
}

void TForm1::ClearClick()
{
    MemoBinIn->clear();
    MemoBinOut->clear();
    MemoTextIn->clear();
    MemoTextOut->clear();
    terminal_.memos.Clear();
}

void TForm1::DTRselClick() { SetDtr(DTRsel->isChecked() ? 1 : 0); }
void TForm1::RTSselClick() { SetRts(RTSsel->isChecked() ? 1 : 0); }
void TForm1::TXDselClick() { SetTxd(TXDsel->isChecked() ? 1 : 0); }

// A rate chosen or typed: the same port reopened at it; the result is not
// shown. The COM menu and PortNumber stay as they are.
void TForm1::BaudSelChange()
{
    ReopenAtRate(PortNumber, BaudSel->currentText().toStdString(), DTRsel->isChecked(),
                 RTSsel->isChecked(), TXDsel->isChecked());
    if (!Timer1->isActive()) Timer1->start();
}
