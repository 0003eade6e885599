#include "testbench/core/upload.h"
#include "testbench/ui/form.h"
#include "isp/isp_read.h"
#include "tests/support/hex_fixture.h"
#include "tests/upload/boot_stub.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The window with its message box recorded instead of shown.
class RecordingForm : public TForm1 {
public:
    void ShowMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

// A fresh working directory with "COM1" chosen, the bootloader stand-in
// behind every port name.
class UploadWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QFile ini("Korvano.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("COM1\r\n");
        ini.close();
        stub.Attach(port);
        form = std::make_unique<RecordingForm>();
        form->TabControl1->setCurrentIndex(TForm1::TabUpload);
        port.Take();
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(oldDir);
    }

    QTemporaryDir dir;
    QString oldDir;
    FakePort port;
    BootStub stub;
    std::unique_ptr<RecordingForm> form;
};

TEST_F(UploadWindow, OneUploadOfAnExample)
{
    RecordingForm& f = *form;
    f.CheckBoxDTR->setChecked(true);
    f.CheckBoxTXD->setChecked(true);
    f.Timer1->start();
    port.Take();
    f.upload_.chooseFile = [] { return std::string(KORVA_EXAMPLES_DIR) + "/blink/blink.hex"; };

    f.Upload->click();

    // Lines off, then the boxes' own handlers, then the entry.
    const std::string head = "R0 D0 T0 D0 T0 P R0 +400 T1 +10 R1 D1 +100 T0 r69 WC9";
    EXPECT_EQ(port.Take().substr(0, head.size()), head);
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_FALSE(f.CheckBoxDTR->isChecked());
    EXPECT_FALSE(f.CheckBoxTXD->isChecked());
    EXPECT_EQ(f.Edit6->text(), "   ok");
    EXPECT_EQ(f.ProgressBar2->maximum(), 4);
    EXPECT_EQ(f.ProgressBar2->value(), 0);
    EXPECT_EQ(stub.Pages(), (std::vector<int>{0, 1, 2, 3, 23}));
    const QStringList lines = f.Memo1->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "0000  09 C0 0E C0 0D C0 0C C0 0B C0 0A C0 09 C0 08 C0");
    EXPECT_EQ(lines[6], "0000 ");
    EXPECT_TRUE(QFontInfo(f.Memo1->font()).fixedPitch());
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_TRUE(port.log->rts);
    EXPECT_FALSE(port.log->dtr);
    EXPECT_FALSE(port.log->brk);
}

// Past 261 lines the listing starts over; Memo1 must count its empty first
// line like any other box.
TEST_F(UploadWindow, Memo1ListsLikeAnyListingBox)
{
    RecordingForm& f = *form;
    std::string content;
    for (int a = 0; a < 300; ++a) content += Record(a, 0, {a == 1 ? 0xC0 : a & 0xFF}) + "\n";  // an RJMP first
    content += ":00000001FF\n";
    QFile file("long.hex");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.data(), static_cast<qint64>(content.size()));
    file.close();
    LinesBox box;
    ASSERT_TRUE(LoadHexFile("long.hex", &box).ok);
    f.upload_.chooseFile = [] { return std::string("long.hex"); };

    f.Upload->click();

    QStringList expected;
    for (const std::string& line : box.lines) expected << QString::fromStdString(line);
    EXPECT_EQ(f.Memo1->toPlainText().split('\n'), expected);
    EXPECT_EQ(f.Edit6->text(), "   ok");
}

TEST_F(UploadWindow, DialogPresetToHexAndCancelled)
{
    RecordingForm& f = *form;
    bool shown = false;
    QString preset;
    // Answers the dialog once it is up (the window repaints before that).
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!f.OpenDialog1->isVisible()) return;
        answer.stop();
        shown = true;
        if (auto* name = f.OpenDialog1->findChild<QLineEdit*>("fileNameEdit")) preset = name->text();
        f.OpenDialog1->reject();
    });
    answer.start();

    f.Upload->click();

    EXPECT_TRUE(shown);
    EXPECT_EQ(preset, "*.hex");
    EXPECT_EQ(f.Edit6->text(), " ");
    EXPECT_EQ(port.Take(), "R0 D0 T0 R1 D0");
    EXPECT_TRUE(stub.frames.empty());
    EXPECT_TRUE(f.messages.isEmpty());
}

// The file the user chose in the dialog is uploaded; the next start of
// korvatest opens the dialog in its folder.
TEST_F(UploadWindow, DialogsFileUploadedAndItsFolderKeptForTheNextStart)
{
    RecordingForm& f = *form;
    QTemporaryDir programs;
    const QString blink = programs.filePath("blink.hex");
    {
        std::ifstream example(KORVA_EXAMPLES_DIR "/blink/blink.hex", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(example), {}};
        QFile copy(blink);
        ASSERT_FALSE(text.empty());
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(text.data(), static_cast<qint64>(text.size()));
    }
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!f.OpenDialog1->isVisible()) return;
        answer.stop();
        f.OpenDialog1->selectFile(blink);
        static_cast<QDialog*>(f.OpenDialog1)->accept();
    });
    answer.start();

    f.Upload->click();

    EXPECT_EQ(f.Edit6->text(), "   ok");
    EXPECT_EQ(stub.Pages(), (std::vector<int>{0, 1, 2, 3, 23}));
    RecordingForm next;
    EXPECT_EQ(QFileInfo(next.OpenDialog1->directory().path()).canonicalFilePath(),
              QFileInfo(programs.path()).canonicalFilePath());
}

// A second click that gets through while the first upload lets the window
// process messages runs nothing.
TEST_F(UploadWindow, ClickDuringAnUploadIsIgnored)
{
    RecordingForm& f = *form;
    int asked = 0;
    f.upload_.chooseFile = [&] {
        if (++asked == 1) f.Upload->click();
        return std::string(KORVA_EXAMPLES_DIR) + "/blink/blink.hex";
    };

    f.Upload->click();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stub.runCommands, 1);
    EXPECT_EQ(stub.Pages(), (std::vector<int>{0, 1, 2, 3, 23}));
    EXPECT_EQ(ResetSlot(), 0xCE8B);
    EXPECT_EQ(f.Edit6->text(), "   ok");
}

// The reason is our German words for ENOENT; Windows gives its own words
// (in its own language), so this case is Linux's.
TEST_F(UploadWindow, RefusedFileIsNamedInAMessageBox)
{
    RecordingForm& f = *form;
    QFile bad("bad.hex");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(":02000000ZZC0FF\n:00000001FF\n");
    bad.close();
    f.upload_.chooseFile = [] { return std::string("bad.hex"); };

    f.Upload->click();

    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith("Die Datei \"bad.hex\" ist keine gültige HEX-Datei (Zeile 1)")) << f.messages[0].toStdString();
    EXPECT_EQ(f.Edit6->text(), "  Fehler");
    EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(stub.frames.empty());

    // A file that is not there: the system's reason in German too, whatever
    // the locale (the tests run under C, where the system's is English).
    f.messages.clear();
    f.upload_.chooseFile = [] { return std::string("weg.hex"); };
    f.Upload->click();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0], QString::fromUtf8("Die Datei \"weg.hex\" kann nicht ge\u00f6ffnet werden (Meldung des "
                                               "Systems: \u201eDatei oder Verzeichnis nicht gefunden\u201c).\n"
                                               "Es wurde nichts zum Chip gesendet."))
        << f.messages[0].toStdString();
}

// A file built for a larger chip is told as such, whatever its size,
// before the bootloader is entered.
TEST_F(UploadWindow, FileForALargerChipSaysSo)
{
    RecordingForm& f = *form;
    for (const int size : {0x401, 0x1000, 0x2000}) {
        SCOPED_TRACE(size);
        f.messages.clear();
        std::vector<std::uint8_t> program(static_cast<std::size_t>(size), 0x00);
        program[1] = 0xC0;  // RJMP to word 1
        QFile file("big.hex");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(IntelHexText(program)));
        file.close();
        f.upload_.chooseFile = [] { return std::string("big.hex"); };

        f.Upload->click();

        ASSERT_EQ(f.messages.size(), 1);
        char highest[16];
        std::snprintf(highest, sizeof highest, "0x%04X", size - 1);
        EXPECT_EQ(f.messages[0].toStdString(),
                  std::string("Das Programm enth\u00e4lt Daten bis Adresse ") + highest +
                      ", jenseits des Flash des ATtiny13 (1 KB, 0x0000 bis 0x03FF): es ist f\u00fcr einen "
                      "gr\u00f6\u00dferen Chip gemacht. Es wurde nichts zum Chip gesendet. \u00dcbersetzen Sie es f\u00fcr "
                      "den ATtiny13 (die gr\u00f6\u00dferen Chips programmiert korvaisp).");
        EXPECT_EQ(f.Edit6->text(), "  Fehler");
        EXPECT_TRUE(stub.frames.empty());
    }
}

// A C file chosen in the dialog is built for the ATtiny13 at the
// installation's 4,8 MHz and uploaded as the example's own build is; the
// listing ends with that clock.
TEST_F(UploadWindow, ACFileIsBuiltForTheInstalledClockAndUploaded)
{
    RecordingForm& f = *form;
    QFile::copy(QString(KORVA_EXAMPLES_DIR) + "/blink/blink.c", "blink.c");
    f.upload_.chooseFile = [] { return std::string("blink.c"); };

    f.Upload->click();

    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();
    EXPECT_EQ(f.Edit6->text(), "   ok");
    EXPECT_EQ(stub.Pages(), (std::vector<int>{0, 1, 2, 3, 23}));
    const QStringList lines = f.Memo1->toPlainText().split('\n');
    EXPECT_EQ(lines[1], "0000  09 C0 0E C0 0D C0 0C C0 0B C0 0A C0 09 C0 08 C0");
    EXPECT_EQ(lines.last(), QString::fromUtf8("\u00fcbersetzt f\u00fcr den ATtiny13 mit F_CPU = 4800000 Hz"));
    EXPECT_TRUE(QFile::exists("blink.hex"));
}

// A compiler error: the compiler's lines under a German sentence, and
// nothing sent to the bootloader.
TEST_F(UploadWindow, ACompilerErrorIsShownAndNothingIsSent)
{
    RecordingForm& f = *form;
    QFile source("broken.c");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("int main(void) { return undeclared_name; }\n");
    source.close();
    f.upload_.chooseFile = [] { return std::string("broken.c"); };

    f.Upload->click();

    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].startsWith(
        QString::fromUtf8("Der Compiler hat mit Fehlern abgebrochen; nichts wurde in den Chip geschrieben:\n\n")))
        << f.messages[0].toStdString();
    EXPECT_TRUE(f.messages[0].contains("broken.c:1:")) << f.messages[0].toStdString();
    EXPECT_TRUE(f.messages[0].contains("undeclared_name"));
    EXPECT_TRUE(stub.frames.empty());
    EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());
}

}  // namespace
