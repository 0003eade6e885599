// The HEX open dialog of both tools: the HEX filter at every opening, the
// last folder kept per tool in its settings file across starts.
#include "frame/first_steps.h"
#include "frame/hex_dialog.h"
#include "frame/tool_settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// What the dialog showed when it came up; then `answer` plays the user.
struct Shown {
    QString filter;
    QString name;
    QString folder;
};

Shown Open(QFileDialog& dialog, const char* tool, QString& chosen, const std::function<void()>& answer)
{
    Shown shown;
    QTimer::singleShot(0, &dialog, [&] {
        shown = {dialog.selectedNameFilter(), dialog.findChild<QLineEdit*>("fileNameEdit")->text(),
                 Canonical(dialog.directory().path())};
        answer();
    });
    chosen = RunHexDialog(dialog, tool);
    return shown;
}

class HexDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(examples.isValid() && other.isValid());
        SetInstalledExamplesFolder(examples.path());
        program = other.filePath("blink.hex");
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void TearDown() override { SetInstalledExamplesFolder(std::nullopt); }

    QTemporaryDir examples, other;
    QString program;
};

TEST_F(HexDialog, HexFilterAtEveryOpeningAndTheLastFolderKeptPerTool)
{
    QString chosen;
    {
        QFileDialog dialog;
        SetUpHexDialog(dialog, "tool-a");
        // First start: the examples, HEX files. The user shows all files and
        // picks a program elsewhere.
        Shown first = Open(dialog, "tool-a", chosen, [&] {
            dialog.selectNameFilter("Alle Dateien (*)");
            dialog.selectFile(program);
            static_cast<QDialog&>(dialog).accept();  // as the user's "Öffnen"
        });
        EXPECT_EQ(first.filter, "HEX-Dateien (*.hex)");
        EXPECT_EQ(first.name, "*.hex");
        EXPECT_EQ(first.folder, Canonical(examples.path()));
        EXPECT_EQ(Canonical(chosen), Canonical(program));

        // The next opening: HEX files again, in the program's folder; cancelled.
        Shown second = Open(dialog, "tool-a", chosen, [&] { dialog.reject(); });
        EXPECT_EQ(second.filter, "HEX-Dateien (*.hex)");
        EXPECT_EQ(second.name, "*.hex");
        EXPECT_EQ(second.folder, Canonical(other.path()));
        EXPECT_EQ(chosen, "");
    }
    // The next start of the same tool opens there too; the other tool keeps its own.
    const struct {
        const char* tool;
        QString folder;
    } starts[] = {{"tool-a", Canonical(other.path())}, {"tool-b", Canonical(examples.path())}};
    for (const auto& s : starts) {
        SCOPED_TRACE(s.tool);
        QFileDialog dialog;
        SetUpHexDialog(dialog, s.tool);
        EXPECT_EQ(Canonical(dialog.directory().path()), s.folder);
    }
    // A remembered folder that is gone: the examples again.
    ASSERT_TRUE(other.remove());
    QFileDialog dialog;
    SetUpHexDialog(dialog, "tool-a");
    EXPECT_EQ(Canonical(dialog.directory().path()), Canonical(examples.path()));
}

// The settings file holds lines of its own beside the folder; a value that
// would break the file into two lines is refused, the file left as it was.
TEST(ToolSettings, KeysKeptApartAndLineBreaksRefused)
{
    EXPECT_EQ(ReadToolSetting("tool-c", "hex-folder"), "");
    ASSERT_TRUE(WriteToolSetting("tool-c", "hex-folder", "/home/anna/Übungen"));
    ASSERT_TRUE(WriteToolSetting("tool-c", "other", "x=1"));
    ASSERT_TRUE(WriteToolSetting("tool-c", "hex-folder", "C:\\Schule\\hex"));
    EXPECT_FALSE(WriteToolSetting("tool-c", "hex-folder", "a\nother=evil"));
    EXPECT_EQ(ReadToolSetting("tool-c", "hex-folder"), "C:\\Schule\\hex");
    EXPECT_EQ(ReadToolSetting("tool-c", "other"), "x=1");
    EXPECT_EQ(ReadToolSetting("tool-d", "hex-folder"), "");
}

}  // namespace
