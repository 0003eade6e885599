// The "Virtuelles Board" window headless, on a virtual board behind COM1
// and a virtual clock, driven through the serial line unit and the ISP link.
#include "board/board_port.h"
#include "board/window/attach_board_window.h"
#include "board/window/board_window.h"
#include "board/window/register_view.h"
#include "board/window/speed_bar.h"
#include "files/user_folder.h"
#include "isp/flash_image.h"
#include "isp/isp_link.h"
#include "ispprog/core/isp_actions.h"
#include "serial/serial_line.h"
#include "tests/board/board_fixture.h"
#include "tests/support/no_real_ports.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QGroupBox>
#include <QSlider>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The board tests' fixture (a virtual board behind COM1 on a virtual
// clock) with the window over it.
class BoardWindowTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        window = std::make_unique<BoardWindow>(*board);
    }
    void TearDown() override
    {
        window.reset();
        BoardTest::TearDown();
    }
    std::string Shown(const char* name)
    {
        window->Refresh();
        return window->findChild<QLabel*>(name)->text().toStdString();
    }
    std::string PageLetters()
    {
        window->Refresh();
        std::string letters;
        for (QLabel* page : window->Pages) letters += page->property("kind").toString().toStdString();
        return letters;
    }

    std::unique_ptr<BoardWindow> window;
};

}  // namespace

TEST_F(BoardWindowTest, JumperInTheWindowDecidesWhetherProgrammingEnableIsAnswered)
{
    struct Case {
        const char* name;
        std::function<void(BoardWindow&)> steps;  // ends right before Programming Enable
        bool answered;
        const char* state;
    };
    const Case cases[] = {
        {"RES an GND", [](BoardWindow& w) { w.ResGnd->click(); PowerUp(); }, true, "im Programmiermodus"},
        {"RES offen", [](BoardWindow& w) { w.ResOpen->click(); PowerUp(); }, false, "kein Programm im Flash"},
        {"moved to GND while powered",
         [](BoardWindow& w) {
             w.ResOpen->click();
             PowerUp();
             w.ResGnd->click();
             Delay(25);
         },
         true, "im Programmiermodus"},
        {"opened in programming mode",
         [](BoardWindow& w) {
             w.ResGnd->click();
             PowerUp();
             EXPECT_EQ(Enable(), 0x53);
             w.ResOpen->click();
         },
         false, "startet"},
        {"opened and back to GND, too soon",
         [](BoardWindow& w) {
             w.ResGnd->click();
             PowerUp();
             w.ResOpen->click();
             Delay(5);
             w.ResGnd->click();
             Delay(5);
         },
         false, "im Reset (RES an GND)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Row fresh(*this);
        c.steps(*window);
        EXPECT_EQ(Enable() == 0x53, c.answered);
        EXPECT_EQ(Shown("ChipState"), c.state);
        EXPECT_EQ(window->ResGnd->isChecked(), board->GetResetJumper() == ResetJumper::Gnd);
    }
}

TEST_F(BoardWindowTest, UnplugMakesTheNextSequenceFailUntilThePortIsReopened)
{
    std::fill(FlashImage, FlashImage + kFlashImageSize, 0xFF);
    HighestAddress = 40;
    SilentUi ui;
    window->ResGnd->click();
    PowerUp();
    EXPECT_EQ(Shown("Supply"), "an, über RTS");

    window->Unplug->click();
    EXPECT_TRUE(board->Unplugged());
    EXPECT_EQ(WriteLoadedImage(ui), IspOutcome::PortFailed);
    EXPECT_TRUE(ComFault());
    EXPECT_EQ(ReadByte(), -1);
    EXPECT_EQ(Shown("Supply"), "aus");
    EXPECT_EQ(Shown("ChipState"), "ohne Versorgung");
    for (QLabel* line : window->Lines) EXPECT_TRUE(line->text().endsWith(" 0")) << line->text().toStdString();

    // Plugged back in, the old port stays dead; a reopened one works.
    window->Unplug->click();
    EXPECT_FALSE(board->Unplugged());
    ClearComFault();
    EXPECT_EQ(WriteLoadedImage(ui), IspOutcome::PortFailed);
    ASSERT_EQ(OpenCom("COM1:9600,N,8,1"), 1);
    ClearComFault();
    EXPECT_EQ(WriteLoadedImage(ui), IspOutcome::Done);
    EXPECT_FALSE(ComFault());
}

TEST_F(BoardWindowTest, ShowsWhatTheChipHolds)
{
    EXPECT_EQ(PageLetters(), "................................");
    EXPECT_EQ(Shown("Signature"), "1E 90 07 (ATtiny13)");
    EXPECT_EQ(Shown("FuseBytes"), "low 6A, high FF");
    EXPECT_EQ(Shown("ChipState"), "ohne Versorgung");

    // An install-like image by ISP: the jump at word 0, the reset slot, the
    // bootloader from page 24; then korvatest's fuse pair.
    std::vector<std::uint8_t> image(kFlashImageSize, 0xFF);
    image[0] = 0x7F;
    image[1] = 0xC1;
    image[0x2FC] = 0x01;
    image[0x2FD] = 0xC0;
    for (int i = 0x300; i < 0x400; ++i) image[i] = static_cast<std::uint8_t>(i);
    window->ResGnd->click();
    PowerUp();
    ASSERT_EQ(Enable(), 0x53);
    EXPECT_EQ(Shown("ChipState"), "im Programmiermodus");
    IspTransfer(0xAC), IspTransfer(0x80), IspTransfer(0x00), IspTransfer(0x00);
    Delay(10);
    NoProgress progress;
    IspWriteFlash(image.data(), image.size(), 0x3FF, progress, false);
    EXPECT_EQ(PageLetters(), "B......................RBBBBBBBB");
    EXPECT_TRUE(IspWriteFuses(0xEB, 0x79, true));
    EXPECT_EQ(Shown("FuseBytes"), "low 79, high EB");
    EXPECT_EQ(Shown("FuseText"),
              "CKSEL 01: 4,8 MHz intern\nCKDIV8 aus: Systemtakt 4,8 MHz\nBODLEVEL 01: Brown-out bei 2,7 V\n"
              "SELFPRGEN an: Selbstprogrammierung erlaubt\nRSTDISBL aus: RES ist der Reset-Pin\n"
              "DWEN aus: kein debugWIRE");
    EXPECT_EQ(window->Pages[23]->toolTip().toStdString(),
              "Seite 23, Worte 0x170 bis 0x17f: Reset-Sprung des Programms (Wort 0x17E)");
}

TEST_F(BoardWindowTest, TheChipPanelNamesThePart)
{
    board->RequirePart(*PartByName("attiny85"));
    EXPECT_EQ(Shown("Signature"), "1E 93 0B (ATtiny85)");
    EXPECT_EQ(Shown("FuseBytes"), "low 62, high DF, extended FF");
    EXPECT_EQ(Shown("FuseText"),
              "CKSEL 0010: 8 MHz intern\nCKDIV8 an: Systemtakt 1 MHz\nBODLEVEL 111: Brown-out aus\n"
              "SELFPRGEN aus: keine Selbstprogrammierung\nRSTDISBL aus: RES ist der Reset-Pin\n"
              "DWEN aus: kein debugWIRE");
    EXPECT_EQ(window->ChipBox->title().toStdString(), "Chip (ATtiny85)");
    // 128 pages of 32 words in 32 fields: the last field holds pages 124 to 127.
    board->GetChip().Memory().flash.back() = 0x00;
    EXPECT_EQ(PageLetters(), "...............................P");
    EXPECT_EQ(window->FlashTitle->text().toStdString(), "Flash, 128 Seiten zu 32 Worten, je 4 in einem Feld:");
    EXPECT_EQ(window->Pages[31]->toolTip().toStdString(), "Seiten 124 bis 127, Worte 0xf80 bis 0xfff: Programm");
}

TEST_F(BoardWindowTest, EventsAndFaultsShowFaultsInRed)
{
    window->ResGnd->click();
    PowerUp(10);    // Programming Enable too soon: out of sync
    Enable();
    window->Refresh();
    EXPECT_EQ(Shown("FaultCount"), "Fehler des Boards: 2");
    ASSERT_EQ(window->Faults->count(), 2);
    EXPECT_EQ(window->Faults->item(0)->text().toStdString(),
              "115.300 fault Programming Enable 10.130 ms after power-up or reset (needs 20 ms): out of sync");
    EXPECT_EQ(window->Faults->item(1)->foreground().color(), QColor(200, 0, 0));
    ASSERT_EQ(window->Events->count(), BoardWindow::kTraceLines);
    int red = 0;
    for (int i = 0; i < window->Events->count(); ++i)
        if (window->Events->item(i)->text().contains(" fault ")) {
            EXPECT_EQ(window->Events->item(i)->foreground().color(), QColor(200, 0, 0));
            ++red;
        }
    EXPECT_EQ(red, 1);  // the second fault, the first scrolled out behind the lines of a byte
    EXPECT_EQ(window->Events->item(window->Events->count() - 1)->text().toStdString(),
              std::string(Trace::Line(board->GetTrace().Events().back())));
}

TEST_F(BoardWindowTest, InputsInTheWindowReachTheRunningFirmware)
{
    // The interface firmware on the chip, at 38400 baud on korvatest's fuses.
    ChipMemory& mem = board->GetChip().Memory();
    ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/firmware/firmware.hex", nullptr).ok);
    std::copy(FlashImage, FlashImage + kFlashSize, mem.flash.begin());
    mem.fuseLow = 0x79;
    mem.fuseHigh = 0xEB;
    CloseCom();
    ASSERT_EQ(OpenCom("COM1:38400,N,8,1"), 1);
    SetTimeouts(300);
    window->ResOpen->click();
    SetRts(1);
    SetDtr(1);
    Delay(100);
    EXPECT_EQ(Shown("ChipState").substr(0, 26), "Programm läuft, PC bei 0x");
    window->Shape[1]->setCurrentIndex(0);  // ADC3 a steady level

    struct Case {
        int centivolts;  // ADC3's slider
        int code;        // the firmware's reading
        const char* shown;
    };
    const Case cases[] = {{0, 0, "0,00 V"}, {340, 341, "3,40 V"}, {510, 512, "5,10 V"}, {1020, 1023, "10,20 V"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centivolts);
        window->Adc[1]->setValue(c.centivolts);
        EXPECT_EQ(Shown("Adc3Volts"), c.shown);
        Delay(2);
        SendByte(0x39);
        const int high = ReadByte();
        const int low = ReadByte();
        EXPECT_EQ(high * 256 + low, c.code);
    }

    // The switches on PB3 and PB4 and PORTB.0 as an output: PINB and the
    // window's pin rows.
    SendByte(0x11), Delay(5), SendByte(0x01), Delay(5), SendByte(0x10), Delay(5), SendByte(0x01), Delay(5);
    struct Pins {
        bool pb3, pb4;
        int pinb;
        const char* levels;  // PB0..PB4 as the window shows them
    };
    const Pins pins[] = {{false, false, 0x01, "1?00"}, {true, false, 0x09, "1?10"}, {true, true, 0x19, "1?11"}};
    for (const Pins& p : pins) {
        SCOPED_TRACE(p.pinb);
        window->SwitchPb3->setChecked(p.pb3);
        window->SwitchPb4->setChecked(p.pb4);
        SendByte(0x20);
        EXPECT_EQ(ReadByte(), p.pinb);
        window->Refresh();
        std::string levels = window->PinLevel[0]->text().toStdString() + "?" +
                             window->PinLevel[3]->text().toStdString() + window->PinLevel[4]->text().toStdString();
        EXPECT_EQ(levels, p.levels);
    }
    EXPECT_EQ(window->PinDirection[0]->text() + " " + window->PinDirection[3]->text(), "Ausgang Eingang");
    EXPECT_EQ(board->GetTrace().Text(TraceKind::Fault), "");
}

// The "Register" tab on the kit's PWM example: timer0's registers with
// their meaning, OCR0A highlighted for the refresh after it changed, and
// the bits of a register in its row.
TEST_F(BoardWindowTest, RegisterTabShowsTheRunningChipsRegisters)
{
    RegisterView& view = *window->Registers;
    const auto row = [&](const char* name) {
        const auto found = view.Table->findItems(name, Qt::MatchExactly, RegisterView::Name);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    };
    window->Tabs->setCurrentWidget(&view);
    window->ResGnd->click();
    PowerUp();
    window->Refresh();
    EXPECT_FALSE(view.Note->isHidden());
    EXPECT_EQ(row("TCCR0B")->text(RegisterView::Value).toStdString(), "–");

    ChipMemory& mem = board->GetChip().Memory();
    ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/pwm/pwm.hex", nullptr).ok);
    std::copy(FlashImage, FlashImage + kFlashSize, mem.flash.begin());
    mem.fuseLow = 0x79;
    window->ResOpen->click();
    Delay(10);   // the 64 ms start-up of fuse 0x79
    window->Refresh();
    EXPECT_EQ(view.Note->text().toStdString(), "Der Chip startet (Anlaufzeit der SUT-Fuses): noch keine Registerwerte.");
    Delay(90);
    window->Refresh();
    EXPECT_TRUE(view.Note->isHidden());
    QTreeWidgetItem* tccr0b = row("TCCR0B");
    EXPECT_EQ(tccr0b->text(RegisterView::Address).toStdString(), "0x33");
    EXPECT_EQ(tccr0b->text(RegisterView::Value).toStdString(), "0x02");
    EXPECT_EQ(tccr0b->text(RegisterView::Bits).toStdString(), "0000 0010");
    EXPECT_EQ(tccr0b->text(RegisterView::Meaning).toStdString(), "Modus: Fast-PWM, Vorteiler 8");
    ASSERT_EQ(tccr0b->childCount(), 6);
    EXPECT_EQ(tccr0b->child(4)->text(RegisterView::Name).toStdString(), "CS01");
    EXPECT_EQ(tccr0b->child(4)->text(RegisterView::Value).toStdString(), "1");
    EXPECT_EQ(row("DDRB")->text(RegisterView::Meaning).toStdString(), "Ausgänge: PB0");

    // 4 ms on: OCR0A has stepped, TCCR0A has not; one refresh later nothing is highlighted.
    Delay(4.1);
    window->Refresh();
    const QBrush none;
    EXPECT_NE(row("OCR0A")->background(RegisterView::Value), none);
    EXPECT_EQ(row("TCCR0A")->background(RegisterView::Value), none);
    window->Refresh();
    EXPECT_EQ(row("OCR0A")->background(RegisterView::Value), none);

    // Another part: its own table.
    board->RequirePart(*PartByName("attiny85"));
    window->Refresh();
    EXPECT_NE(row("TCCR1"), nullptr);
    EXPECT_TRUE(view.Table->findItems("TIMSK0", Qt::MatchExactly, RegisterView::Name).isEmpty());
}

TEST(BoardWindowMenu, OnlyWithTheVirtualBoardAndClosedAndReopenedFromTheMenu)
{
    VirtualClock clock;
    VirtualBoard board(clock);
    for (int n = 1; n <= 9; ++n) unsetenv(("KORVANO_COM" + std::to_string(n)).c_str());
    {
        QMainWindow tool;
        EXPECT_FALSE(BoardInUse());
        EXPECT_EQ(AttachBoardWindow(&tool), nullptr);
        EXPECT_EQ(tool.menuBar()->actions().size(), 0);
    }
    setenv("KORVANO_COM4", "virtual", 1);
    EXPECT_TRUE(BoardInUse());
    UseTestEnvironment();

    QMainWindow tool;
    tool.menuBar()->addMenu("Datei");
    tool.show();
    BoardWindow* window = AttachBoardWindow(&tool, board);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Virtuelles Board");
    EXPECT_TRUE(window->isVisible());
    const auto menus = tool.menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "Datei");  // the tool's own menus stay first
    EXPECT_EQ(menus[1]->text(), "Board");
    QAction* entry = tool.findChild<QAction*>("VirtuellesBoard");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Virtuelles Board");
    EXPECT_TRUE(entry->isChecked());

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(entry->isChecked());
    entry->trigger();
    EXPECT_TRUE(window->isVisible());
    entry->trigger();
    EXPECT_FALSE(window->isVisible());
}

// Without KORVANO_BOARD_STATE both tools' boards keep one chip in the
// user's state folder (files/user_folder.h: XDG on Linux, %LOCALAPPDATA% on
// Windows), as a real chip keeps its flash; "Board" -> "Neuer Chip" swaps
// it for a fresh one.
TEST(SharedChip, KeptBetweenStartsAndSwappedFromTheMenu)
{
    std::string error;
    const std::string file = UserFile(UserFolderKind::State, "virtual-chip", error);
    ASSERT_NE(file, "") << error;
    unsetenv("KORVANO_BOARD_STATE");
    std::filesystem::remove(file);
    VirtualClock clock;
    {
        VirtualBoard first(clock);  // korvaisp's
        ConfigureFromEnvironment(first);
        first.GetChip().Memory().flash[5] = 0x42;
        first.GetChip().onChange();
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    VirtualBoard second(clock);  // korvatest's, started later
    ConfigureFromEnvironment(second);
    EXPECT_EQ(second.GetChip().Memory().flash[5], 0x42);

    QMainWindow tool;
    BoardWindow* window = AttachBoardWindow(&tool, second);
    QAction* fresh = tool.findChild<QAction*>("NeuerChip");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->text(), "Neuer Chip");
    fresh->trigger();
    EXPECT_EQ(second.GetChip().Memory(), ChipMemory{});
    window->close();
    VirtualBoard third(clock);
    ConfigureFromEnvironment(third);
    EXPECT_EQ(third.GetChip().Memory(), ChipMemory{});  // the fresh chip was kept
    setenv("KORVANO_BOARD_STATE", "", 1);
}

// The board window goes beside the tool, inside the screen, never over the
// tool, wherever the tool stood; on a screen too small for it, its content
// scrolls. (Each tool on common screens: tool_on_screen_test.cpp.)
TEST(BoardWindowPlace, BesideTheToolAndInsideTheScreen)
{
    VirtualClock clock;
    VirtualBoard board(clock);
    const struct {
        const char* name;
        QSize tool;
        QPoint at;
    } cases[] = {
        {"small tool at the left edge", {300, 200}, {0, 0}},
        {"small tool at the right", {300, 200}, {480, 40}},
        {"large tool in the middle", {400, 300}, {200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMainWindow tool;
        tool.setFixedSize(c.tool);
        tool.move(c.at);
        tool.show();
        BoardWindow window(board, nullptr);
        window.show();
        PlaceBesideTool(&tool, &window);
        QApplication::processEvents();
        const QRect room = tool.screen()->availableGeometry();
        const QRect placed = window.frameGeometry();
        EXPECT_TRUE(room.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                           << placed.height() << " in " << room.width() << "x" << room.height();
        EXPECT_TRUE(room.contains(tool.frameGeometry()));
        EXPECT_FALSE(placed.intersects(tool.frameGeometry()));
        EXPECT_LE(window.height(), window.sizeHint().height());
    }
    EXPECT_NE(BoardWindow(board, nullptr).findChild<QScrollArea*>("BoardScroll"), nullptr);
}

TEST_F(BoardWindowTest, WhatIsNotModelledStaysInTheEventsOnceAndInGerman)
{
    // tests/chip/unmodelled.c touches DWDR and GTCCR's PSR10 three times each.
    ChipMemory& mem = board->GetChip().Memory();
    const HexLoadResult r = LoadHexFile(KORVA_EXAMPLES_DIR "/../tests/chip/unmodelled.hex", nullptr);
    ASSERT_TRUE(r.ok) << r.error << r.problem;
    std::copy(FlashImage, FlashImage + HighestAddress + 1, mem.flash.begin());
    mem.fuseLow = 0x7A;
    window->ResOpen->click();
    PowerUp(100);
    for (int i = 0; i < 2 * BoardWindow::kTraceLines; ++i) {
        SetDtr(i % 2 == 0);   // later events: the two lines scroll out of the last ones
        Delay(1);
    }
    window->Refresh();
    ASSERT_EQ(board->GetTrace().Models().size(), 2u);
    const std::vector<std::string> told = {"Das debugWIRE-Datenregister DWDR wird nicht nachgebildet",
                                           "Rücksetzen und Anhalten des Timer0-Vorteilers (TSM, PSR10 in GTCCR) "
                                           "werden nicht nachgebildet"};
    for (const std::string& text : told) {
        SCOPED_TRACE(text);
        int found = 0;
        for (int i = 0; i < window->Events->count(); ++i) {
            const QListWidgetItem* item = window->Events->item(i);
            if (!item->text().endsWith(QString::fromStdString(text))) continue;
            ++found;
            EXPECT_EQ(item->foreground().color(), QColor(150, 80, 0));
        }
        EXPECT_EQ(found, 1);
    }
    EXPECT_EQ(window->Events->count(), BoardWindow::kTraceLines);   // the two at the top, then the last events
    EXPECT_EQ(window->Events->item(window->Events->count() - 1)->text().toStdString(),
              Trace::Line(board->GetTrace().Events().back()));
}

// The speed bar on blink: pause, a step, 1/100, then korvaisp's write,
// which runs in real time again and says so in the event list.
TEST_F(BoardWindowTest, SpeedBarPausesStepsSlowsAndGivesWayToASequence)
{
    ASSERT_TRUE(LoadHexFile(KORVA_EXAMPLES_DIR "/blink/blink.hex", nullptr).ok);
    ChipMemory& mem = board->GetChip().Memory();
    std::copy(FlashImage, FlashImage + kFlashSize, mem.flash.begin());
    mem.fuseLow = 0x79;
    window->ResOpen->click();
    SetRts(1);
    Delay(100);
    SpeedBar& bar = *window->Speed;
    EXPECT_EQ(Shown("SpeedState"), "läuft in Echtzeit");
    EXPECT_TRUE(bar.StepButton->isEnabled());

    bar.PauseButton->click();
    EXPECT_TRUE(board->Speed().Paused());
    EXPECT_EQ(bar.PauseButton->text().toStdString(), "Weiter");
    const BoardNs paused = board->Now();
    const std::string where = Shown("SpeedState");
    EXPECT_EQ(where.substr(0, 18), "angehalten, PC 0x0");
    Delay(50);
    EXPECT_EQ(board->Now(), paused);
    bar.StepButton->click();
    EXPECT_GT(board->Now(), paused);
    EXPECT_LT(board->Now(), paused + kNsPerUs);   // one instruction at 4.8 MHz
    EXPECT_TRUE(board->Speed().Paused());

    bar.Slowing->setCurrentIndex(2);
    emit bar.Slowing->activated(2);
    EXPECT_EQ(board->Speed().Slowing(), 100);
    bar.PauseButton->click();
    EXPECT_EQ(Shown("SpeedState"), "läuft in Zeitlupe 1/100");
    const BoardNs slowed = board->Now();
    Delay(100);
    EXPECT_EQ(board->Now() - slowed, kNsPerMs);

    std::fill(FlashImage, FlashImage + kFlashImageSize, 0xFF);
    HighestAddress = 40;
    SilentUi ui;
    window->ResGnd->click();
    EXPECT_EQ(WriteLoadedImage(ui), IspOutcome::Done);
    EXPECT_TRUE(board->Speed().RealTime());
    EXPECT_EQ(Shown("SpeedState"), "läuft in Echtzeit");
    bool told = false;
    for (int i = 0; i < window->Events->count(); ++i)
        told = told || window->Events->item(i)->text().contains("real time again for the port's operation (was 1/100)");
    // The note may have scrolled out of the last lines: then the trace holds it.
    EXPECT_TRUE(told || board->GetTrace().Text(TraceKind::Note).find("(was 1/100)") != std::string::npos);
    EXPECT_FALSE(bar.StepButton->isEnabled());   // RES at GND: no program runs
}
