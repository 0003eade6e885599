// German wherever the windows speak: Qt's own buttons, the HEX filters, the
// message for a port without rights, the system's words inside a German
// sentence.
#include "frame/cli_messages.h"
#include "frame/german_texts.h"
#include "isp/sequence_ui.h"
#include "serial/serial_line.h"
#include "serial/windows_devices.h"
#include "tests/support/recording_port.h"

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
    EXPECT_EQ(dialog.nameFilters(), QStringList({"HEX-Dateien (*.hex)", "C-Programme (*.c)", "Alle Dateien (*)"}));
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

// What a window tells after a failed open follows the system's code: no
// rights, a port another program holds (with the system's words), or
// nothing for a device that is not there (the status line says it).
TEST(GermanTexts, AFailedOpenIsToldByTheSystemsCode)
{
    setenv("KORVANO_COM3", "/dev/ttyKORVANO-none", 1);
    const struct {
        int code;
        const char* contains;  // "" for no message
    } rows[] = {
        {EACCES, "\u201edialout\u201c"},
        {EBUSY, "von einem anderen Programm belegt"},
        {ENOENT, ""},
        {0, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        OpenRefused(r.code);
        const QString text = PortOpenMessage(3);
        if (!*r.contains) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            continue;
        }
        EXPECT_TRUE(text.contains(QString::fromUtf8(r.contains))) << text.toStdString();
        EXPECT_TRUE(text.contains("COM3 (/dev/ttyKORVANO-none)")) << text.toStdString();
    }
    OpenRefused(EBUSY);
    EXPECT_TRUE(PortOpenMessage(3).contains(QString::fromStdString(std::strerror(EBUSY))));
    setenv("KORVANO_COM3", "virtual", 1);
}

// A slow FTDI adapter on Windows is told in German with the place in the
// Device Manager where its latency timer is set, once.
TEST(GermanTexts, TheWindowsLatencyNoteSaysWhereToSetTheTimer)
{
    WindowsComDevice ftdi{"COM12", "USB Serial Port (COM12)", "FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000",
                          "FTDIBUS\\COMPORT&VID_0403&PID_6001", "FTSER2K", 16};
    VirtualClock clock;
    auto log = std::make_shared<RecordingLog>();
    log->openNote = WindowsPortNote(ftdi);
    ComScope line;
    line.UseOpener([&](const std::string&, OpenError&) { return std::make_unique<RecordingPort>(log, clock); });
    setenv("KORVANO_COM3", "\\\\.\\COM12", 1);
    ASSERT_EQ(OpenCom("COM3:38400,N,8,1"), 1);
    EXPECT_EQ(PortOpenMessage(3).toStdString(),
              "Der FTDI-Adapter COM12 liefert empfangene Bytes nur alle 16 ms: Uploads und das Terminal sind "
              "langsamer. Stellen Sie 1 ms ein: Ger\u00e4temanager \u2192 Anschl\u00fcsse \u2192 Eigenschaften "
              "\u2192 Anschlusseinstellungen \u2192 Erweitert \u2192 Wartezeit (ms) = 1");
    ASSERT_EQ(OpenCom("COM3:38400,N,8,1"), 1);
    EXPECT_TRUE(PortOpenMessage(3).isEmpty());  // once
    CloseCom();
    setenv("KORVANO_COM3", "virtual", 1);
}

// The system's reason stands quoted in the sentence, in the sentence's
// language: German words of our own for the common error numbers (the
// system's own may be English where its locale is), the system's otherwise.
TEST(GermanTexts, TheSystemsWordsStandQuotedInTheSentencesLanguage)
{
    HexLoadResult missing;
    missing.opened = false;
    missing.errorCode = ENOENT;
    missing.error = std::strerror(ENOENT);
    EXPECT_EQ(HexLoadMessage("weg.hex", missing),
              "Die Datei \"weg.hex\" kann nicht ge\u00f6ffnet werden (Meldung des Systems: \u201eDatei oder "
              "Verzeichnis nicht gefunden\u201c).");
    EXPECT_EQ(HexLoadMessage("weg.hex", missing, false),
              "The file \"weg.hex\" cannot be opened (the system says: \"" + std::string(std::strerror(ENOENT)) +
                  "\").");
    for (int code : {ENOENT, EACCES, EISDIR, ENAMETOOLONG, ELOOP, ENOTDIR, EPERM, EROFS, ENOSPC, EIO}) {
        SCOPED_TRACE(code);
        EXPECT_NE(SystemReason(code, true), std::strerror(code));
        EXPECT_EQ(SystemReason(code, false), std::strerror(code));
    }
    // A reason in the system's words elsewhere in a German text (a port's
    // fault): the common ones in ours.
    EXPECT_EQ(GermanSystemWords("/dev/ttyUSB0: " + std::string(std::strerror(EIO)) + ", again " +
                                std::strerror(EIO)),
              "/dev/ttyUSB0: Eingabe-/Ausgabefehler, again Eingabe-/Ausgabefehler");
    missing.errorCode = 0;   // only the system's text, no number
    missing.error = "odd reason";
    EXPECT_NE(HexLoadMessage("weg.hex", missing).find("\u201eodd reason\u201c"), std::string::npos);
}

}  // namespace
