#include "frame/german_texts.h"

#include "frame/cli_messages.h"
#include "serial/port_problem.h"
#include "frame/failure_advice.h"
#include "serial/serial_line.h"
#include "serial/usb_latency.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTranslator>

#include <cerrno>
#include <string>

bool InstallGermanTexts()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void UseHexFilters(QFileDialog& dialog)
{
    dialog.setNameFilters({"HEX-Dateien (*.hex)", "C-Programme (*.c)", "Alle Dateien (*)"});
    dialog.selectNameFilter("HEX-Dateien (*.hex)");
}

QString PortRightsMessage(int port)
{
    if (ComOpen() || PortProblemOf(ComLastErrno()) != PortProblem::NoRights) return {};
    const std::string name = "COM" + std::to_string(port);
    const QString device = QString::fromStdString(ComDeviceFor(name));
    return QString::fromUtf8(
               "Die Schnittstelle %1 (%2) ist vorhanden, darf aber nicht geöffnet werden: "
               "Es fehlen die Rechte. Zwei Wege helfen:\n\n"
               "\u2022 USB-Seriell-Adapter (ttyUSB, ttyACM): Die udev-Regel des Pakets korvano "
               "öffnet sie dem Benutzer, der am Rechner angemeldet ist. Installieren Sie das Paket "
               "und stecken Sie den Adapter danach neu ein.\n\n"
               "\u2022 Jede serielle Schnittstelle: Nehmen Sie Ihr Benutzerkonto in die Gruppe "
               "\u201edialout\u201c auf (sudo usermod -aG dialout $USER) und melden Sie sich danach "
               "ab und wieder an.")
        .arg(QString::fromStdString(name), device);
}

QString PortInUseMessage(int port)
{
    if (ComOpen() || PortProblemOf(ComLastErrno()) != PortProblem::InUse) return {};
    const std::string name = "COM" + std::to_string(port);
    // The virtual board another tool holds: the advice that names it.
    if (ComDeviceFor(name) == "virtual")
        return QString::fromStdString(FailureAdvice(Failure::PortInUse, name + ": " + ComDeviceFor(name)));
    return QString::fromUtf8(
               "Die Schnittstelle %1 (%2) ist von einem anderen Programm belegt (%3).\n\n"
               "Schlie\u00dfen Sie das Programm, das sie benutzt (ein Terminalprogramm, oder korvaisp oder "
               "korvatest in einem anderen Fenster), und w\u00e4hlen Sie den Port im Men\u00fc \u201eCOM\u201c "
               "noch einmal.")
        .arg(QString::fromStdString(name), QString::fromStdString(ComDeviceFor(name)),
             QString::fromStdString(ComLastError()));
}

QString PortNoteMessage()
{
    const std::string note = ComTakeNote();
    if (note.empty()) return {};
    QString text = QString::fromStdString(MsgPieces(note, kLatencyNotePieces, true));
    text[0] = text[0].toUpper();  // "der FTDI-Adapter ..." opens a sentence here
    return text;
}

QString PortOpenMessage(int port)
{
    if (const QString inUse = PortInUseMessage(port); !inUse.isEmpty()) return inUse;
    const QString rights = PortRightsMessage(port);
    return rights.isEmpty() ? PortNoteMessage() : rights;
}
