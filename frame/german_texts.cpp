#include "frame/german_texts.h"

#include "serial/serial_line.h"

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
