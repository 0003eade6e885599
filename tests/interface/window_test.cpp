// korvatest's Interface and Scope tabs in the window, headless, on the fake
// board: handlers' bytes and waits, the texts they show, and the scope's
// pixels.
#include "serial/serial_line.h"
#include "testbench/core/board_commands.h"
#include "testbench/core/scope.h"
#include "testbench/ui/form.h"
#include "testbench/ui/widgets.h"
#include "tests/interface/fake_board.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        form = std::make_unique<TForm1>();
        board.Take();
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(oldDir);
        QLocale::setDefault(QLocale::c());
    }
    void Show(TForm1::Tab tab)
    {
        form->TabControl1->setCurrentIndex(tab);
        board.Take();
    }
    const QImage& Canvas() const { return form->PaintBox1->Canvas(); }
    // A trace's pixel: ADC2 blue, ADC3 red; anything else (white, the
    // grid, the scale's volts) is background.
    static bool Ink(QRgb p) { return p == qRgb(0, 70, 200) || p == qRgb(200, 30, 30); }
    bool Black(int x, int y) const { return Ink(Canvas().pixel(x, y)); }
    bool White(int x, int y) const { return !Black(x, y); }
    // The black outline, or a trace drawn across it.
    bool Outline(int x, int y) const { return Canvas().pixel(x, y) == qRgb(0, 0, 0) || Black(x, y); }
    // A trace from x1 to x2 on row y, and background just beside both ends.
    void ExpectRow(int y, int x1, int x2) const
    {
        SCOPED_TRACE(y);
        for (int x = x1; x <= x2; ++x) ASSERT_TRUE(Black(x, y)) << "x " << x;
        if (x1 > 1) {
            EXPECT_TRUE(White(x1 - 1, y));
        }
        if (x2 < 361) {
            EXPECT_TRUE(White(x2 + 1, y));
        }
    }
    // Some black pixel near the straight line between the two points, on
    // every row strictly between them.
    void ExpectSegment(int x1, int y1, int x2, int y2) const
    {
        const int step = y2 > y1 ? 1 : -1;
        for (int y = y1 + step; y != y2; y += step) {
            const int x = x1 + (x2 - x1) * (y - y1) / (y2 - y1);
            EXPECT_TRUE(Black(x - 1, y) || Black(x, y) || Black(x + 1, y)) << x << "," << y;
        }
    }
    // The white box with its black outline on columns 0, 362 and rows 0, 256.
    void ExpectFrame() const
    {
        ASSERT_EQ(Canvas().size(), QSize(363, 257));
        for (int x = 0; x < 363; ++x) ASSERT_TRUE(Outline(x, 0) && Outline(x, 256)) << "x " << x;
        for (int y = 0; y < 257; ++y) ASSERT_TRUE(Outline(0, y) && Outline(362, y)) << "y " << y;
    }

    QTemporaryDir dir;
    QString oldDir;
    FakeBoard board;
    std::unique_ptr<TForm1> form;
};

TEST_F(Panels, CheckBoxesSendBothRegisters)
{
    Show(TForm1::TabInterface);
    form->CheckBox2->setChecked(true);  // ddrb.3
    EXPECT_EQ(board.Take(), "W11 +5 W08 +5 W10 +5 W00 +5");
    form->CheckBox2->setChecked(false);
    form->CheckBox4->setChecked(true);  // portb.0
    board.Take();
    form->CheckBox6->setChecked(true);  // portb.4
    EXPECT_EQ(board.Take(), "W10 +5 W11 +5 W11 +5 W00 +5");
    EXPECT_EQ(form->interface_.portbValue, 17);
    EXPECT_EQ(form->interface_.ddrbValue, 0);
}

TEST_F(Panels, ScrollBarShowsAndSendsItsPosition)
{
    Show(TForm1::TabInterface);
    form->ScrollBar1->setValue(128);
    EXPECT_EQ(form->Label13->text(), "128");
    EXPECT_EQ(board.Take(), "W40 +5 W80 +5");
}

TEST_F(Panels, PwmInitialisationTicksDdrb0)
{
    Show(TForm1::TabInterface);
    form->ScrollBar1->setValue(7);
    board.Take();
    form->Button3Click();
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(board.Take(), "W12 +10 W11 +5 W01 +5 W10 +5 W00 +5 W40 +5 W07 +5");
    form->Button3Click();  // ddrb.0 already ticked: no register commands
    EXPECT_EQ(board.Take(), "W12 +10 W40 +5 W07 +5");
}

TEST_F(Panels, PollShowsPinbAndVoltsInTheUsersFormat)
{
    struct Case {
        QLocale::Language language;
        std::vector<int> pinb, adc2, adc3;
        bool pin0, pin3, pin4;
        const char* edit2;
        const char* edit3;
    };
    // Without the firmware's answer (a chip in reset: nothing; another
    // program: an echo) no made-up value, but "keine Antwort" and why.
    const Case cases[] = {
        {QLocale::German, {0x19}, {0x01, 0x55}, {0x02, 0x00}, true, true, true, " 3,39 V", " 5,1 V"},
        {QLocale::English, {0x06}, {0x03, 0xFF}, {0x01, 0x55}, false, false, false, " 10.19 V",
         " 3.39 V"},
        {QLocale::German, {}, {}, {}, false, false, false, " keine Antwort", " keine Antwort"},
        {QLocale::German, {0x19}, {0x38}, {0x39}, false, false, false, " keine Antwort", " keine Antwort"},
        {QLocale::German, {0x19}, {0x01, 0x55}, {0x02, 0x00}, true, true, true, " 3,39 V", " 5,1 V"},
    };
    Show(TForm1::TabInterface);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit2);
        QLocale::setDefault(QLocale(c.language));
        form->CheckBox7->setChecked(!c.pin0);
        if (!c.pinb.empty()) board.Answer(board::kReadPinb, c.pinb);
        if (!c.adc2.empty()) board.Answer(board::kReadAdc2, c.adc2);
        if (!c.adc3.empty()) board.Answer(board::kReadAdc3, c.adc3);
        form->Timer2Timer();
        EXPECT_EQ(form->CheckBox7->isChecked(), c.pin0);
        EXPECT_EQ(form->CheckBox8->isChecked(), c.pin3);
        EXPECT_EQ(form->CheckBox9->isChecked(), c.pin4);
        EXPECT_EQ(form->Edit2->text(), c.edit2);
        EXPECT_EQ(form->Edit3->text(), c.edit3);
        const bool silent = QString(c.edit2).contains("keine Antwort");
        EXPECT_EQ(!form->InterfaceNote->isHidden(), silent);
        if (silent) {
            EXPECT_TRUE(form->InterfaceNote->text().startsWith("Keine Antwort von der Test-Firmware"));
            EXPECT_TRUE(form->InterfaceNote->text().contains("Jumper auf RES an GND"));
            EXPECT_TRUE(form->InterfaceNote->text().contains("\"Upload\""));
        }
    }
}

TEST_F(Panels, OneChannelLevelLine)
{
    Show(TForm1::TabScope);
    ExpectFrame();
    board.Answer(board::kScopeOneChannel, std::vector<int>(61, 128));
    form->Button4->click();
    ExpectFrame();
    ExpectRow(127, 1, 360);
    EXPECT_TRUE(White(180, 126) && White(180, 128) && White(361, 127));
    // The paint box shows the shot again when it repaints.
    const QImage shown = form->PaintBox1->grab().toImage();
    EXPECT_EQ(shown.pixel(100, 127), qRgb(0, 70, 200));  // ADC2's colour
    EXPECT_EQ(shown.pixel(100, 100), qRgb(255, 255, 255));
}

TEST_F(Panels, TwoChannelsSecondCutAtTheRightEdge)
{
    Show(TForm1::TabScope);
    std::vector<int> bytes;
    for (int i = 0; i < 31; ++i) bytes.insert(bytes.end(), {10, 20});
    board.Answer(0x65, bytes);
    form->Button5->click();
    ExpectFrame();
    ExpectRow(245, 1, 360);
    ExpectRow(235, 1, 361);
    // Two colours, a legend naming them, and a volt scale.
    EXPECT_EQ(Canvas().pixel(100, 245), qRgb(0, 70, 200));
    EXPECT_EQ(Canvas().pixel(100, 235), qRgb(200, 30, 30));
    // Text is smoothed: a pixel of the text's hue is enough.
    const auto inkIn = [this](QRect r, auto hue) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (hue(QColor(Canvas().pixel(x, y)))) return true;
        return false;
    };
    const auto blue = [](QColor c) { return c.blue() > c.red() + 60; };
    const auto red = [](QColor c) { return c.red() > c.blue() + 60; };
    const auto grey = [](QColor c) { return c.red() == c.blue() && c.red() < 180; };
    EXPECT_TRUE(inkIn(QRect(319, 3, 40, 13), blue));  // "ADC2"
    EXPECT_FALSE(inkIn(QRect(319, 3, 40, 13), red));
    EXPECT_TRUE(inkIn(QRect(319, 17, 40, 13), red));  // "ADC3"
    EXPECT_EQ(Canvas().pixel(180, ScopeVoltsY(4)), qRgb(215, 215, 215));  // the 4 V line
    EXPECT_TRUE(inkIn(QRect(3, ScopeVoltsY(4) - 13, 30, 12), grey));  // "4 V"
}

// What never came is not drawn: the trace ends where the answer did, the
// box says "keine Antwort", the note below says why and what to do.
TEST_F(Panels, MissingSamplesEndTheTraceAndTheBoxSaysNoAnswer)
{
    Show(TForm1::TabScope);
    const auto inkRight = [&](int from) {
        for (int x = from; x < 362; ++x)
            for (int y = 1; y < 256; ++y)
                if (Black(x, y)) return true;
        return false;
    };
    const auto says = [&](QRect r) {
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (const QColor c = Canvas().pixel(x, y); c.red() > 120 && c.green() < 90 && c.blue() < 90)
                    return true;
        return false;
    };
    board.Answer(board::kScopeOneChannel, std::vector<int>(30, 128));  // then silent
    form->Button4->click();
    ExpectRow(127, 1, 174);
    EXPECT_FALSE(inkRight(176));
    EXPECT_TRUE(says(QRect(120, 100, 200, 30)));
    EXPECT_TRUE(!form->ScopeNote->isHidden());
    EXPECT_TRUE(form->ScopeNote->text().startsWith("Keine Antwort von der Test-Firmware"));

    form->Button5->click();   // nothing at all
    EXPECT_FALSE(inkRight(1));
    EXPECT_TRUE(says(QRect(120, 100, 200, 30)));
    EXPECT_TRUE(!form->ScopeNote->isHidden());

    board.Answer(board::kScopeOneChannel, std::vector<int>(61, 128));
    form->Button4->click();
    ExpectRow(127, 1, 360);
    EXPECT_FALSE(says(QRect(1, 1, 360, 254)));
    EXPECT_FALSE(!form->ScopeNote->isHidden());
}

TEST_F(Panels, LeftoversFromThePollDoNotShiftTheSamples)
{
    Show(TForm1::TabScope);
    board.port.log->rx = {0x00, 0x00};  // answers that came after a poll
    board.Answer(board::kScopeOneChannel, std::vector<int>(61, 128));
    form->Button4->click();
    ExpectRow(127, 1, 360);
    EXPECT_TRUE(White(1, 255));
}

}  // namespace
