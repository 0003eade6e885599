// German wherever the windows speak: Qt's own buttons, the HEX filters, the
// message for a port without rights, the system's words inside a German
// sentence.
#include "frame/german_texts.h"
#include "isp/sequence_ui.h"
#include "serial/serial_line.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

TEST(GermanTexts, QtsOwnButtonsSpeakGerman)
{
    ASSERT_TRUE(InstallGermanTexts()) << "qt6-translations-l10n missing";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), "&Ja");
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), "&Nein");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Suchen in:");
}

TEST(GermanTexts, HexDialogsOfferHexFilesFirstThenAll)
{
    QFileDialog dialog;
    UseHexFilters(dialog);
    EXPECT_EQ(dialog.nameFilters(), QStringList({"HEX-Dateien (*.hex)", "Alle Dateien (*)"}));
    EXPECT_EQ(dialog.selectedNameFilter(), "HEX-Dateien (*.hex)");
}

// A device the opener refuses with errno; no real device is touched.
void OpenRefused(int error)
{
    ComScope line;
    line.UseOpener([error](const std::string& device, OpenError& why) {
        why = {device + ": " + std::strerror(error), error};
        return std::unique_ptr<PortBackend>();
    });
    OpenCom("COM3:38400,N,8,1");
}

TEST(GermanTexts, APortWithoutRightsNamesTheDeviceAndTheGroup)
{
    setenv("KORVANO_COM3", "/dev/ttyKORVANO-none", 1);
    OpenRefused(EACCES);
    const QString text = PortRightsMessage(3);
    EXPECT_TRUE(text.contains("COM3")) << text.toStdString();
    EXPECT_TRUE(text.contains("/dev/ttyKORVANO-none")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\u201edialout\u201c"))) << text.toStdString();
    EXPECT_TRUE(text.contains("udev-Regel des Pakets korvano")) << text.toStdString();
    EXPECT_TRUE(text.contains("(ttyUSB, ttyACM)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Rechte")) << text.toStdString();

    for (int other : {ENOENT, EBUSY, 0}) {
        SCOPED_TRACE(other);
        OpenRefused(other);
        EXPECT_TRUE(PortRightsMessage(3).isEmpty());
    }
    setenv("KORVANO_COM3", "virtual", 1);
}

TEST(GermanTexts, TheSystemsWordsStandQuotedInAGermanSentence)
{
    HexLoadResult missing;
    missing.opened = false;
    missing.error = std::strerror(ENOENT);
    EXPECT_EQ(HexLoadMessage("weg.hex", missing),
              "Die Datei \"weg.hex\" kann nicht ge\u00f6ffnet werden (Meldung des Systems: \u201e" +
                  std::string(std::strerror(ENOENT)) + "\u201c).");
}

}  // namespace
