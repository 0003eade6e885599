// The Terminal tab against the virtual board, end to end: typed bytes go
// through the serial line unit to the running program at the chosen rate,
// and its answers show up in both receive memos. A stand-in program echoes
// every byte (the kit's firmware is not part of the board yet).
#include "testbench/ui/form.h"

#include "board/board_port.h"
#include "serial/serial_line.h"
#include "tests/support/recording_port.h"
#include "tests/support/virtual_board_fixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct EchoProgram : ProgramSide {
    VirtualBoard* board = nullptr;
    std::string got;  // "72@19200 ..."
    void ByteFromPc(BoardNs at, std::uint8_t value, long baud) override
    {
        got += (got.empty() ? "" : " ") + std::to_string(value) + "@" + std::to_string(baud);
        board->QueueToPc(value, at + kNsPerMs);
    }
};

class TerminalBoard : public ::testing::Test, protected VirtualBoardFixture<> {
protected:
    void SetUp() override
    {
        auto program = std::make_unique<EchoProgram>();
        echo = program.get();
        echo->board = board.get();
        board->SetProgramSide(std::move(program));
        board->SetResetJumper(ResetJumper::Open);
        form = std::make_unique<TForm1>();  // opens COM1 on the board, supply on
        form->show();
        form->TabControl1->setCurrentIndex(TForm1::TabTerminal);
    }
    void TearDown() override
    {
        form.reset();
        CloseCom();
    }
    // One Timer1 period passes, then its tick.
    void Tick()
    {
        clock.Advance(100);
        form->Timer1Timer();
    }

    EchoProgram* echo = nullptr;
    std::unique_ptr<TForm1> form;
};

TEST_F(TerminalBoard, TypedBytesReachTheBoardAndItsAnswersShow)
{
    ASSERT_TRUE(ComOpen()) << ComLastError();
    QTest::keyClick(form->BaudSel, Qt::Key_Up);  // the user picks "19200"
    ASSERT_EQ(form->BaudSel->currentText(), "19200");
    ASSERT_TRUE(board->Powered());  // RTSsel is ticked: the supply is back

    QTest::keyClicks(form->MemoTextOut, "Hi");
    Tick();
    EXPECT_EQ(form->MemoBinIn->toPlainText(), "72 105 ");
    EXPECT_EQ(form->MemoTextIn->toPlainText(), "Hi");

    QTest::keyClicks(form->MemoBinOut, "13");
    QTest::keyClick(form->MemoBinOut, Qt::Key_Return);
    Tick();
    EXPECT_EQ(echo->got, "72@19200 105@19200 13@19200");
    EXPECT_EQ(form->MemoBinIn->toPlainText(), "72 105 13 ");
    EXPECT_EQ(form->MemoTextIn->toPlainText(), QString::fromUtf16(u"Hi\u240D\n"));
    EXPECT_EQ(form->terminal_.TextInLine(), 1);
}

}  // namespace
