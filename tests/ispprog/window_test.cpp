#include "frame/com_menu.h"
#include "frame/examples_menu.h"
#include "frame/first_steps.h"
#include "frame/port_setting.h"
#include "frame/tool_window.h"
#include "isp/flash_image.h"
#include "isp/isp_part.h"
#include "ispprog/core/isp_actions.h"
#include "ispprog/ui/tform1.h"
#include "ispprog/ui/wiring_picture.h"
#include "serial/serial_line.h"
#include "tests/support/isp_trace.h"
#include "tests/support/message_box_probe.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Each test runs in a fresh working directory (the settings file lives
// there) with the recording port behind every COM name.
class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(oldDir);
    }
    TForm1& Open()
    {
        form = std::make_unique<TForm1>();
        form->showMessage = [this](const QString& t) { messages << t; };
        port.Take();
        return *form;
    }
    static QByteArray Settings()
    {
        QFile f("Korvano.ini");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    QTemporaryDir dir;
    QString oldDir;
    FakePort port;
    std::unique_ptr<TForm1> form;
    QStringList messages;
};

TEST_F(Window, ControlsAsCreated)
{
    TForm1& f = Open();
    EXPECT_EQ(f.windowTitle(), "Harbeck Tovanka Mikrocontroller ISP Programmierung");
    f.show();
    EXPECT_EQ(f.centralWidget()->size(), QSize(540, 414));
    EXPECT_EQ(f.minimumSize(), f.maximumSize());

    ASSERT_EQ(f.TabControl1->count(), 3);
    EXPECT_EQ(f.TabControl1->tabText(0), "Start");
    EXPECT_EQ(f.TabControl1->tabText(1), "Program");
    EXPECT_EQ(f.TabControl1->tabText(2), "Fuses");
    EXPECT_EQ(f.TabControl1->currentIndex(), 0);

    struct Named {
        const char* name;
        QString text;
    } texts[] = {
        {"Label7", "Programmieren und Löschen im Reset-Zustand (RES an GND)"},
        {"ProgramHex", "Programmieren"},
        {"ProgramErase", "Löschen"},
        {"Label1", "Taktfrequenz des ATtiny13"},
        {"Label2", "Programmieren im Reset-Zustand (RES an GND)"},
        {"FuseProg", "Fuses programmieren"},
    };
    for (const Named& n : texts) {
        SCOPED_TRACE(n.name);
        QWidget* w = f.findChild<QWidget*>(n.name);
        ASSERT_NE(w, nullptr);
        const QString shown = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                       : qobject_cast<QPushButton*>(w)->text();
        EXPECT_EQ(shown, n.text);
    }
    for (const char* name : {"TabControl1", "PanelStart", "Image1", "PanelProgram", "Memo2",
                             "ProgressBar1", "Edit1", "OpenDialog1", "PanelFuses", "ComboBox1", "EditFuse"})
        EXPECT_NE(f.findChild<QObject*>(name), nullptr) << name;

    EXPECT_TRUE(f.PanelStart->isVisible());
    EXPECT_FALSE(f.PanelProgram->isVisible());
    EXPECT_FALSE(f.PanelFuses->isVisible());
    EXPECT_EQ(f.PanelStart->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(f.Image1->pixmap().size(), QSize(kWiringWidth, kWiringHeight));

    EXPECT_TRUE(f.Memo2->toPlainText().isEmpty());
    EXPECT_FALSE(f.Memo2->isReadOnly());
    EXPECT_TRUE(QFontInfo(f.Memo2->font()).fixedPitch());
    EXPECT_EQ(f.Memo2->font().pointSize(), 8);
    EXPECT_EQ(f.ProgressBar1->minimum(), 0);
    EXPECT_EQ(f.ProgressBar1->maximum(), 10);
    EXPECT_EQ(f.ProgressBar1->value(), 0);

    QStringList items;
    for (int i = 0; i < f.ComboBox1->count(); ++i) items << f.ComboBox1->itemText(i);
    EXPECT_EQ(items, (QStringList{"Default", "9,6 MHz", "9,6 MHz / 8", "4,8 MHz", "4,8 MHz / 8",
                                  "128 kHz", "128 kHz / 8"}));
    EXPECT_TRUE(f.ComboBox1->isEditable());
    EXPECT_EQ(f.ComboBox1->currentText(), "Default");

    QStringList menus;
    for (QAction* a : f.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"Datei", "COM", "Hilfe"}));
}

TEST_F(Window, TabSwitchShowsOnePanelAndBlanksBothStatusFields)
{
    TForm1& f = Open();
    f.show();
    for (int tab : {1, 2, 0, 2}) {
        SCOPED_TRACE(tab);
        f.Edit1->setText("  ok  ");
        f.EditFuse->setText("  Fehler");
        f.TabControl1->setCurrentIndex(tab);
        EXPECT_EQ(f.Edit1->text(), " ");
        EXPECT_EQ(f.EditFuse->text(), " ");
        EXPECT_EQ(f.PanelStart->isVisible(), tab == 0);
        EXPECT_EQ(f.PanelProgram->isVisible(), tab == 1);
        EXPECT_EQ(f.PanelFuses->isVisible(), tab == 2);
    }
    EXPECT_EQ(port.Take(), "");
}

TEST_F(Window, StartOpensThePortAndClosingWritesTheSettings)
{
    TForm1& f = Open();
    EXPECT_EQ(f.MainMenu1->Checked(), 1);
    EXPECT_TRUE(f.MainMenu1->com[0]->isChecked());
    EXPECT_TRUE(port.log->rts);
    EXPECT_FALSE(port.log->dtr);
    EXPECT_EQ(port.log->baud, 9600);
    f.show();
    EXPECT_TRUE(f.close());
    EXPECT_EQ(Settings(), QByteArray("COM1\r\n"));
}

TEST_F(Window, ComMenuMovesTheCheckMark)
{
    TForm1& f = Open();
    f.MainMenu1->com[2]->trigger();
    EXPECT_EQ(PortNumber, 3);
    EXPECT_EQ(f.MainMenu1->Checked(), 3);
    for (int n = 0; n < 9; ++n) EXPECT_EQ(f.MainMenu1->com[n]->isChecked(), n == 2) << n;

    port.log->failing = true;  // COM5 cannot be opened
    f.MainMenu1->com[4]->trigger();
    EXPECT_EQ(PortNumber, 0);
    for (int n = 0; n < 9; ++n) EXPECT_FALSE(f.MainMenu1->com[n]->isChecked()) << n;

    f.show();
    f.MainMenu1->beenden1->trigger();  // Exit writes, then the close writes again
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Settings(), QByteArray("COM0\r\n"));
}

TEST_F(Window, CancelledFileDialogTouchesNothing)
{
    TForm1& f = Open();
    f.Edit1->setText("before");
    f.chooseFile = [] { return QString(); };
    f.ProgramHex->click();
    EXPECT_EQ(port.Take(), "");
    EXPECT_EQ(f.Edit1->text(), "before");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Window, RefusedFileNamesTheFileAndSendsNothing)
{
    TForm1& f = Open();
    const QString path = dir.filePath("missing.hex");
    f.chooseFile = [&] { return path; };
    f.ProgramHex->click();
    EXPECT_EQ(port.Take(), "");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(path)) << messages[0].toStdString();
}

// A FIFO chosen as HEX file (whose open would wait for a writer and hold
// the window) is refused at once, in German, and nothing is sent.
TEST_F(Window, AFifoAsFileIsRefusedAtOnce)
{
    TForm1& f = Open();
    const QString path = dir.filePath("fifo.hex");
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    f.chooseFile = [&] { return path; };
    f.ProgramHex->click();
    EXPECT_EQ(port.Take(), "");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("kann nicht ge\u00f6ffnet werden: ein FIFO, keine gew\u00f6hnliche Datei"))
        << messages[0].toStdString();
}

// A file in a folder with umlauts, chosen in the dialog, is read (on
// Windows the dialog's name reaches the file layer as UTF-8).
TEST_F(Window, AFileInAFolderWithUmlautsIsRead)
{
    TForm1& f = Open();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8("J\u00fcrgen")));
    const QString path = dir.filePath(QString::fromUtf8("J\u00fcrgen/\u00dcbung.hex"));
    QFile hex(path);
    ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
    hex.write(":0400000001020304F2\r\n:00000001FF\r\n");
    hex.close();
    f.chooseFile = [&] { return path; };
    f.ProgramHex->click();  // silent chip: the file was read, the chip did not answer
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Steckt der Jumper auf RES an GND?")) << messages[0].toStdString();
    EXPECT_EQ(FlashImage[3], 0x04);
    EXPECT_TRUE(f.Memo2->toPlainText().contains("01 02 03 04")) << f.Memo2->toPlainText().toStdString();
}

struct Lines : ListingBox {
    std::vector<std::string> lines;
    void Clear() override { lines.clear(); }
    void Append(const std::string& l) override { lines.push_back(l); }
    void AddToLast(const std::string& t) override { lines.back() += t; }
    int Count() const override { return static_cast<int>(lines.size()); }
};

TEST_F(Window, ProgramListsTheFileAndRunsTheSequence)
{
    TForm1& f = Open();
    f.Memo2->setPlainText("typed by the user");
    const QString path = dir.filePath("four.hex");
    QFile hex(path);
    ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
    hex.write(":0400000001020304F2\r\n:00000001FF\r\n");
    hex.close();
    f.chooseFile = [&] { return path; };
    f.ProgramHex->click();  // silent chip

    ASSERT_EQ(messages.size(), 1);  // the likely cause and the next step
    EXPECT_TRUE(messages[0].contains("Steckt der Jumper auf RES an GND?")) << messages[0].toStdString();
    // Programming Enable once more at the slow pace ("~") after the supply was off.
    EXPECT_EQ(CollapseTransfers(port.Take()),
              "T0 R0 +100 R1 +150 AC 53 00 T0 D0 R0 +100 T0 R0 +100 R1 +150 ~AC ~53 ~00 T0 D0 R0 +1000 R1");
    EXPECT_EQ(f.Edit1->text(), " Fehler");
    EXPECT_EQ(FlashImage[3], 0x04);
    EXPECT_EQ(HighestAddress, 3);
    Lines expected;
    LoadHexFile(path.toStdString(), &expected);
    QStringList shown = f.Memo2->toPlainText().split('\n');
    ASSERT_EQ(shown.size(), static_cast<int>(expected.lines.size()));
    for (int i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].toStdString(), expected.lines[i]) << i;
}

// The signature read after Programming Enable, before anything is erased
// or written (a silent chip gets nothing after Programming Enable).
const char* const kSignature = " 30 00 00 00 30 00 01 00 30 00 02 00";

TEST_F(Window, FuseButtonReadsTheComboTextAtClickTime)
{
    TForm1& f = Open();
    EchoChip chip;
    chip.Attach(port);
    f.EditFuse->setText("x");
    f.ComboBox1->setEditText("4,8 MHz");
    f.FuseProg->click();
    EXPECT_EQ(CollapseTransfers(port.Take()),
              std::string("R1 +200 AC 53 00 00 +10") + kSignature + " AC A8 EB EB +10 AC A0 79 79 +20 R0 D0 +500 R1");
    EXPECT_EQ(f.EditFuse->text(), "   ok");
}

// The box and the command line read a preset alike: "4.8 MHz" writes the
// 4,8 MHz pair and the box then shows the table's text; a text that names
// no preset is refused in a message box and nothing reaches the chip.
TEST_F(Window, FuseBoxWritesThePresetItShowsOrNothing)
{
    TForm1& f = Open();
    EchoChip chip;
    chip.Attach(port);
    const struct {
        const char* typed;
        const char* shown;   // the box's text afterwards
        const char* low;     // the low fuse sent, null: nothing sent
    } rows[] = {
        {"4.8 MHz", "4,8 MHz", "79"},
        {" 128 khz / 8", "128 kHz / 8", "6B"},
        {"4.8", "4.8", nullptr},
        {"1,2 MHz", "1,2 MHz", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        messages.clear();
        f.ComboBox1->setEditText(row.typed);
        f.FuseProg->click();
        const std::string trace = CollapseTransfers(port.Take());
        EXPECT_EQ(f.ComboBox1->currentText(), row.shown);
        if (row.low) {
            EXPECT_EQ(trace, std::string("R1 +200 AC 53 00 00 +10") + kSignature + " AC A8 EB EB +10 AC A0 " +
                                 row.low + " " + row.low + " +20 R0 D0 +500 R1");
            EXPECT_EQ(f.EditFuse->text(), "   ok");
            EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        } else {
            EXPECT_EQ(trace, "");
            EXPECT_EQ(f.EditFuse->text(), "  Fehler");
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].toStdString(), UnknownPresetMessage(row.typed));
        }
    }
}

TEST_F(Window, EraseButtonSendsItsInstructions)
{
    TForm1& f = Open();
    EchoChip chip;
    chip.Attach(port);
    f.ProgramErase->click();
    EXPECT_EQ(CollapseTransfers(port.Take()),
              std::string("R0 +500 R1 +150 AC 53 00 00 +10") + kSignature + " AC 80 00 00 +10 R0 T0");
}

// A signature that is no known part: a message box names the three bytes,
// the likely cause and the next step; nothing is erased or written.
TEST_F(Window, AnUnknownSignatureIsToldInAMessageBox)
{
    TForm1& f = Open();
    EchoChip chip;
    chip.signature = {0x00, 0x00, 0x00};
    chip.Attach(port);
    f.ProgramErase->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Signatur 00 00 00")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("kein Chip im Sockel")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Es wurde nichts gel\u00f6scht oder geschrieben.")) << messages[0].toStdString();
    EXPECT_EQ(CollapseTransfers(port.Take()).find("AC 80"), std::string::npos);
}

// The presets are the ATtiny13's: once an action found an ATtiny85 the
// Fuses tab names it and offers the presets its fuses can express.
TEST_F(Window, TheFusesTabNamesTheChipFound)
{
    TForm1& f = Open();
    EchoChip chip;
    chip.signature = {0x1E, 0x93, 0x0B};
    chip.Attach(port);
    f.ComboBox1->setEditText("9,6 MHz");
    f.FuseProg->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("ATtiny85")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Es wurde nichts geschrieben.")) << messages[0].toStdString();
    EXPECT_EQ(f.EditFuse->text(), "  Fehler");
    EXPECT_EQ(f.Label1->text(), "Taktfrequenz des ATtiny85");
    ASSERT_EQ(f.ComboBox1->count(), 3);
    EXPECT_EQ(f.ComboBox1->itemText(2), "128 kHz / 8");
    EXPECT_EQ(f.ComboBox1->currentText(), "Default");

    chip.signature = {0x1E, 0x90, 0x07};
    f.ProgramErase->click();
    EXPECT_EQ(f.Label1->text(), "Taktfrequenz des ATtiny13");
    EXPECT_EQ(f.ComboBox1->count(), 7);
    IspUsePart(Attiny13());
}

// "Hilfe" / "Erste Schritte": the kit's steps in order, each with its tab,
// and the clock preset the examples need.
TEST_F(Window, FirstStepsNameEachStepsTabInOrder)
{
    TForm1& f = Open();
    ASSERT_NE(f.MainMenu1->ersteSchritte, nullptr);
    EXPECT_EQ(f.MainMenu1->ersteSchritte->text(), "Erste Schritte");
    f.MainMenu1->ersteSchritte->trigger();
    ASSERT_EQ(messages.size(), 1);
    const QString& guide = messages[0];
    qsizetype at = 0;
    for (const char* step : {"RES an GND", "\"Initialisieren\"", "\"Bootloader und Fuses\"", "RES offen",
                             "\"RC-Oszillator kalibrieren\"", "\"Upload\"", "\"Terminal\"",
                             "\"Interface\"", "\"Fuses\"", "\"4,8 MHz\"", "\"Virtuelles Board\"",
                             "\"Register\""}) {
        const qsizetype found = guide.indexOf(QString::fromUtf8(step), at);
        ASSERT_GE(found, 0) << step << " after " << at << " in\n" << guide.toStdString();
        at = found;
    }
}

// "Datei" / "Beispiele kopieren…": the installed examples land in the
// learner's folder, the file dialog opens there, and a second copy keeps
// what the learner changed. "Hilfe" / "Eigene Programme" names the folder
// and the clock rule.
TEST_F(Window, ExamplesAreCopiedForTheLearnerAndTheDialogOpensThere)
{
    QTemporaryDir installed;
    QDir(installed.path()).mkpath("blink");
    QFile::copy(QString(KORVANO_SOURCE_DIR) + "/examples/blink/blink.c", installed.path() + "/blink/blink.c");
    SetInstalledExamplesFolder(installed.path());
    TForm1& f = Open();
    ASSERT_NE(f.MainMenu1->beispieleKopieren, nullptr);
    EXPECT_EQ(f.MainMenu1->beispieleKopieren->text(), QString::fromUtf8("Beispiele kopieren\u2026"));
    const QString copy = QDir::homePath() + "/korvano-Beispiele";

    f.MainMenu1->beispieleKopieren->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Die Beispiele sind jetzt in " + copy + " (neu kopiert: 1 Dateien)."))
        << messages[0].toStdString();
    EXPECT_TRUE(QFile::exists(copy + "/blink/blink.c"));
    EXPECT_EQ(QFileInfo(f.OpenDialog1->directory().path()).canonicalFilePath(), QFileInfo(copy).canonicalFilePath());

    QFile mine(copy + "/blink/blink.c");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mine.write("// mine\n");
    mine.close();
    f.MainMenu1->beispieleKopieren->trigger();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QString::fromUtf8("schon vorhanden und unver\u00e4ndert: 1")))
        << messages[1].toStdString();
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "// mine\n");

    f.MainMenu1->eigeneProgramme->trigger();
    ASSERT_EQ(messages.size(), 3);
    for (const char* part : {"Eigene Programme", "\"Beispiele kopieren\u2026\"", "korvano-Beispiele", "\"Programmieren\"",
                             "\"Hex-Datei laden\"", "F_CPU", "sudo apt install gcc-avr avr-libc make"})
        EXPECT_TRUE(messages[2].contains(QString::fromUtf8(part))) << part;
    QDir(copy).removeRecursively();
    SetInstalledExamplesFolder(std::nullopt);
}

// The file dialog opens in the installed examples the first time.
TEST(ExamplesFolder, FileDialogStartsThere)
{
    QTemporaryDir examples;
    SetInstalledExamplesFolder(examples.path());
    {
        TForm1 f;
        EXPECT_EQ(QFileInfo(f.OpenDialog1->directory().path()).canonicalFilePath(),
                  QFileInfo(examples.path()).canonicalFilePath());
    }
    SetInstalledExamplesFolder(std::nullopt);
}

// "über..." names the tool and its version in one line, in the tool's
// message box: its title and icon.
TEST_F(Window, AboutShowsTheVersionInTheToolsMessageBox)
{
    TForm1& f = Open();
    f.showMessage = nullptr;  // the real message box
    const SeenBox seen = NextMessageBox([&] { f.MainMenu1->ber1->trigger(); });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "korvaisp, Version " + ToolVersion() +
                             QString::fromUtf8(": Harbeck Tovanka Mikrocontroller ISP Programmierung f\u00fcr den ATtiny13"));
    EXPECT_EQ(seen.title, "Harbeck Tovanka Mikrocontroller ISP Programmierung");
    EXPECT_TRUE(SamePicture(seen.icon, ToolIcon("korvaisp").pixmap(32, 32).toImage()));
    EXPECT_TRUE(SamePicture(seen.picture, ToolIcon("korvaisp").pixmap(48, 48).toImage()));
    EXPECT_TRUE(SamePicture(f.windowIcon().pixmap(32, 32).toImage(), seen.icon));
}

}  // namespace
