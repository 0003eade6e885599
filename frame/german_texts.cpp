#include "frame/german_texts.h"

#include "frame/cli_messages.h"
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
    dialog.setNameFilters({"HEX-Dateien (*.hex)", "Alle Dateien (*)"});
    dialog.selectNameFilter("HEX-Dateien (*.hex)");
}

QString PortRightsMessage(int port)
{
    if (ComOpen() || (ComLastErrno() != EACCES && ComLastErrno() != EPERM)) return {};
    const std::string name = "COM" + std::to_string(port);
    const QString device = QString::fromStdString(ComDeviceFor(name));
    return QString::fromUtf8(
               "Die Schnittstelle %1 (%2) ist vorhanden, darf aber nicht geöffnet werden: "
               "Es fehlen die Rechte.\n\n"
               "Serielle Schnittstellen dürfen nur Mitglieder der Gruppe \u201edialout\u201c "
               "benutzen. Nehmen Sie Ihr Benutzerkonto in diese Gruppe auf "
               "(sudo usermod -aG dialout $USER) und melden Sie sich danach ab und wieder an.")
        .arg(QString::fromStdString(name), device);
}

QString PortNoteMessage()
{
    const std::string note = ComTakeNote();
    if (note.empty()) return {};
    QString text = QString::fromStdString(MsgPieces(note, kLatencyNotePieces, true));
    text[0] = text[0].toUpper();  // "der FTDI-Adapter ..." opens a sentence here
    return text;
}

QString PortInUseMessage(int port)
{
    if (ComOpen() || ComLastErrno() != EBUSY) return {};
    const std::string name = "COM" + std::to_string(port);
    return QString::fromStdString(FailureAdvice(Failure::PortInUse, name + ": " + ComDeviceFor(name)));
}

QString PortOpenMessage(int port)
{
    if (const QString inUse = PortInUseMessage(port); !inUse.isEmpty()) return inUse;
    const QString rights = PortRightsMessage(port);
    return rights.isEmpty() ? PortNoteMessage() : rights;
}
