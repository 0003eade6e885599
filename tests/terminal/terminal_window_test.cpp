// The Terminal tab in the window, headless, on the recording port: typing
// into the memos, receive ticks, the rate box and the line boxes.
#include "testbench/ui/form.h"

#include "frame/port_setting.h"
#include "serial/serial_line.h"
#include "tests/support/recording_port.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Failures show memo texts readably.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class TerminalWindow : public ::testing::Test {
protected:
    TerminalWindow()
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->TabControl1->setCurrentIndex(TForm1::TabTerminal);
        fake.Take();
    }

    // One key as the user types it: Enter and Backspace by their keys.
    static void Type(QWidget* w, const QString& keys)
    {
        for (QChar c : keys) {
            if (c == u'\r')
                QTest::keyClick(w, Qt::Key_Return);
            else if (c == u'\b')
                QTest::keyClick(w, Qt::Key_Backspace);
            else
                QTest::keyClicks(w, QString(c));
        }
    }

    // The memo shows exactly its model's lines.
    static QString Joined(const MemoLines& model, bool asText)
    {
        QStringList lines;
        for (const std::string& l : model.lines)
            lines << (asText ? QString::fromStdU16String(DisplayLine(l)) : QString::fromLatin1(l));
        return lines.join(u'\n');
    }

    void Tick(std::initializer_list<int> bytes)
    {
        fake.log->rx.insert(fake.log->rx.end(), bytes.begin(), bytes.end());
        form->Timer1Timer();
    }

    FakePort fake;
    std::unique_ptr<TForm1> form;
};

TEST_F(TerminalWindow, TypingSendsBytes)
{
    struct Case {
        const char* name;
        bool textMemo;
        QString keys;
        const char* sent;
        QString shown;
    } cases[] = {
        {"65 Enter", false, "65\r", "W41", "65\n"},
        {"Backspace: what is shown is sent", false, "12\b3\r", "W0D", "13\n"},
        {"several, decimal and hex", false, "72 0x69 13\r", "W48 W69 W0D", "72 0x69 13\n"},
        {"twelve nines: nothing", false, "999999999999\r", "", "999999999999\n"},
        {"Hi Enter", true, "Hi\r", "W48 W69 W0D", "Hi\n"},
        {"Backspace in the text memo", true, "a\b", "W61 W08", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit* memo = c.textMemo ? form->MemoTextOut : form->MemoBinOut;
        memo->clear();
        Type(memo, c.keys);
        EXPECT_EQ(fake.Take(), c.sent);
        EXPECT_EQ(memo->toPlainText(), c.shown);
    }
}

TEST_F(TerminalWindow, ClearEmptiesTheByteLine)
{
    Type(form->MemoBinOut, "4");
    QTest::mouseClick(form->Clear, Qt::LeftButton);
    EXPECT_TRUE(form->MemoBinOut->toPlainText().isEmpty());
    Type(form->MemoBinOut, "2\r");
    EXPECT_EQ(fake.Take(), "W02");
}

// The hint under the byte memo says what it takes; a line with a word that
// is no byte is not sent, and the hint names the word and why, until a
// line goes out again. A line typed on an earlier one is sent alone.
TEST_F(TerminalWindow, ByteHintTellsTheFormAndWhyALineWasNotSent)
{
    const QString form0 = form->BytesHint->text();
    for (const char* part : {"0 bis 255", "0x41", "Leerzeichen", "Enter"})
        EXPECT_TRUE(form0.contains(QString::fromUtf8(part))) << part << " in " << form0.toStdString();
    struct Step {
        const char* keys;
        const char* sent;
        const char* hint;  // part of the hint; "" for the form
    } steps[] = {
        {"65 300\r", "", "\u201e300\u201c ist gr\u00f6\u00dfer als 255: nichts gesendet."},
        {"0x41 x\r", "", "\u201ex\u201c ist kein Byte: nichts gesendet."},
        {"0x41 66\r", "W41 W42", ""},
        {"1234567890123456\r", "", "\u201e123456789012\u2026\u201c"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        Type(form->MemoBinOut, QString::fromUtf8(step.keys));
        EXPECT_EQ(fake.Take(), step.sent);
        const QString hint = form->BytesHint->text();
        if (*step.hint) {
            EXPECT_TRUE(hint.contains(QString::fromUtf8(step.hint))) << hint.toStdString();
            EXPECT_TRUE(hint.contains("0x00 bis 0xFF")) << hint.toStdString();
        } else {
            EXPECT_EQ(hint, form0);
        }
    }
}

TEST_F(TerminalWindow, ReceiveTicksFillBothMemos)
{
    fake.log->cts = [] { return true; };
    Tick({79, 75, 13, 10});
    EXPECT_EQ(fake.Take(), "Q4 r4F Q3 Q3 r4B Q2 Q2 r0D Q1 Q1 r0A Q0 Q0 C1 C1");
    EXPECT_EQ(form->MemoBinIn->toPlainText(), "79 75 13 10 ");
    EXPECT_EQ(form->MemoTextIn->toPlainText(), QString::fromUtf16(u"OK\u240D\n"));
    EXPECT_EQ(form->terminal_.BinInLine(), 0);
    EXPECT_EQ(form->terminal_.TextInLine(), 1);
    EXPECT_TRUE(form->CTSin->isChecked());
    EXPECT_TRUE(form->CheckBoxCTS->isChecked());

    // Lines grow and wrap over several ticks; the widgets follow the model.
    for (int i = 0; i < 40; ++i) Tick({200, 200, 200, 0, 'a', 'b', 13});
    const ReceiveMemos& memos = form->terminal_.memos;
    EXPECT_EQ(form->MemoBinIn->toPlainText(), Joined(memos.binIn, false));
    EXPECT_EQ(form->MemoTextIn->toPlainText(), Joined(memos.textIn, true));
    EXPECT_EQ(form->MemoTextIn->blockCount(), 42);
    EXPECT_EQ(form->terminal_.BinInLine(), memos.binIn.current);
    EXPECT_EQ(form->terminal_.TextInLine(), 41);
    const QScrollBar* bar = form->MemoTextIn->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());  // the memo follows the newest line

    // Entering the tab again starts afresh.
    fake.log->cts = nullptr;
    form->TabControl1->setCurrentIndex(TForm1::TabPorts);
    form->TabControl1->setCurrentIndex(TForm1::TabTerminal);
    Tick({'x'});
    EXPECT_EQ(form->MemoBinIn->toPlainText(), "120 ");
    EXPECT_EQ(form->MemoTextIn->toPlainText(), "x");
    EXPECT_EQ(form->terminal_.TextInLine(), 0);
    EXPECT_FALSE(form->CTSin->isChecked());

    // A full line of numbers shows as one row, not wrapped.
    Tick({200, 200, 200, 200, 200, 200, 200, 200, 200, 200});
    EXPECT_EQ(form->terminal_.BinInLine(), 1);
    const QTextBlock full = form->MemoBinIn->document()->firstBlock();
    form->MemoBinIn->document()->documentLayout()->blockBoundingRect(full);  // lays it out
    EXPECT_EQ(full.text().size(), 44);
    EXPECT_EQ(full.layout()->lineCount(), 1);
}

// A long session does not pile up: the widgets keep the same newest lines
// as the model.
TEST_F(TerminalWindow, MemosKeepTheNewestLinesOnly)
{
    const ReceiveMemos& memos = form->terminal_.memos;
    int n = 0;
    const auto tick = [&](int lines) {  // "n" and CR per line, at most 500 bytes a tick
        std::string bytes;
        for (int i = 0; i < lines; ++i, ++n) bytes += std::to_string(n % 100) + '\r';
        fake.log->rx.insert(fake.log->rx.end(), bytes.begin(), bytes.end());
        form->Timer1Timer();
    };
    for (int i = 0; i < 100 && static_cast<int>(memos.textIn.lines.size()) < kMemoLineCap - 50; ++i)
        tick(150);
    for (int lines : {100, 1, 0, 7, 150}) {  // across the cap, then beyond it
        SCOPED_TRACE(lines);
        tick(lines);
        EXPECT_EQ(form->MemoTextIn->toPlainText(), Joined(memos.textIn, true));
        EXPECT_EQ(form->MemoBinIn->toPlainText(), Joined(memos.binIn, false));
        EXPECT_EQ(form->terminal_.TextInLine(), static_cast<int>(memos.textIn.lines.size()) - 1);
    }
    EXPECT_EQ(form->MemoTextIn->blockCount(), kMemoLineCap);
    for (int i = 0; i < 200 && static_cast<int>(memos.binIn.lines.size()) < kMemoLineCap; ++i)
        tick(150);
    tick(150);
    EXPECT_EQ(form->MemoBinIn->blockCount(), kMemoLineCap);
    EXPECT_EQ(form->MemoBinIn->toPlainText(), Joined(memos.binIn, false));
    EXPECT_EQ(form->MemoTextIn->toPlainText(), Joined(memos.textIn, true));
    const QScrollBar* bar = form->MemoTextIn->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());  // still following the newest line
}

TEST_F(TerminalWindow, RateBoxReopensOnUserChangesOnly)
{
    const int opens = fake.log->opens;
    form->BaudSel->setCurrentIndex(5);  // from code: nothing
    EXPECT_EQ(fake.log->opens, opens);
    form->BaudSel->setCurrentIndex(7);

    QTest::keyClick(form->BaudSel, Qt::Key_Up);  // the user picks "19200"
    EXPECT_EQ(fake.log->opens, opens + 1);
    EXPECT_EQ(fake.log->baud, 19200);

    // Typing reopens after every keystroke with the text as it stands.
    QLineEdit* edit = form->BaudSel->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "9600");
    EXPECT_EQ(fake.log->opens, opens + 5);
    EXPECT_EQ(fake.log->baud, 9600);
    EXPECT_EQ(fake.Take(), "R1 R1 R1 R1 R1");
    EXPECT_TRUE(fake.log->rts);
    EXPECT_FALSE(fake.log->dtr);
    EXPECT_EQ(fake.log->readMs, 3);
    EXPECT_EQ(PortNumber, 1);
    EXPECT_EQ(CheckedPort(), 1);
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(TerminalWindow, LineBoxesSetTheirLine)
{
    QTest::mouseClick(form->DTRsel, Qt::LeftButton);
    QTest::mouseClick(form->TXDsel, Qt::LeftButton);
    QTest::mouseClick(form->RTSsel, Qt::LeftButton);
    QTest::mouseClick(form->TXDsel, Qt::LeftButton);
    EXPECT_EQ(fake.Take(), "D1 T1 R0 T0");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir dir;  // Korvano.ini goes here
    if (!dir.isValid() || !QDir::setCurrent(dir.path())) return 1;
    return RUN_ALL_TESTS();
}
