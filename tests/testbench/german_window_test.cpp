// korvatest's window in German beyond its own captions: the open dialog's
// filters and the message for a port without rights.
#include "frame/com_menu.h"
#include "testbench/ui/form.h"
#include "serial/serial_line.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

class TestForm : public TForm1 {
public:
    void ShowMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

// COM1 names a device that refuses the user for lack of rights.
class NoRights : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        setenv("KORVANO_COM1", "/dev/ttyKORVANO-locked", 1);
        SetPortOpener([](const std::string& device, std::string& why) {
            why = device + ": Permission denied";
            errno = EACCES;
            return std::unique_ptr<PortBackend>();
        });
    }
    void TearDown() override
    {
        form.reset();
        SetPortOpener(nullptr);
        setenv("KORVANO_COM1", "virtual", 1);
        QDir::setCurrent(oldDir);
    }
    QTemporaryDir dir;
    QString oldDir;
    std::unique_ptr<TestForm> form;
};

TEST_F(NoRights, TheWindowSaysWhyAndWhatHelps)
{
    form = std::make_unique<TestForm>();  // opens COM1 from the missing settings file
    QStringList& messages = form->messages;
    QApplication::processEvents();  // the message comes once the window is up
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("/dev/ttyKORVANO-locked")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("dialout")) << messages[0].toStdString();

    form->ComClick(1);  // chosen again from the COM menu
    EXPECT_EQ(messages.size(), 2);
    SetPortOpener(nullptr);
    setenv("KORVANO_COM1", "virtual", 1);
    form->ComClick(1);  // a port that opens says nothing
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(NoRights, OpenDialogOffersHexFilesFirst)
{
    form = std::make_unique<TestForm>();
    EXPECT_EQ(form->OpenDialog1->nameFilters(),
              QStringList({"HEX-Dateien (*.hex)", "Alle Dateien (*)"}));
}

}  // namespace
