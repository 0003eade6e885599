#include "frame/first_steps.h"

#include "frame/examples_menu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

QString FirstStepsText()
{
    return QString::fromUtf8(
        "Erste Schritte mit dem ATtiny13-Lernpaket\n"
        "\n"
        "1. Board an die serielle Schnittstelle anschlie\u00dfen und im Men\u00fc \"COM\" den Port "
        "w\u00e4hlen.\n"
        "2. Jumper auf \"RES an GND\" stecken. korvatest, Registerkarte \"Initialisieren\": "
        "\"Bootloader und Fuses\" schreibt den Bootloader und stellt den Takt auf 4,8 MHz.\n"
        "3. Jumper auf \"RES offen\" umstecken. Registerkarte \"Initialisieren\": "
        "\"RC-Oszillator kalibrieren\".\n"
        "4. Registerkarte \"Upload\": \"Hex-Datei laden\" schreibt ein Programm \u00fcber den "
        "Bootloader in den Chip (z. B. examples/blink/blink.hex); es startet sofort.\n"
        "5. Registerkarte \"Terminal\": Bytes und Text senden und empfangen (Beispiel echo). "
        "Registerkarten \"Interface\" und \"Scope\": Ports, PWM und Analogeing\u00e4nge, nach dem "
        "Upload von examples/firmware/firmware.hex.\n"
        "\n"
        "Ohne Bootloader, mit korvaisp (Jumper auf \"RES an GND\"): Registerkarte \"Program\", "
        "\"Programmieren\" schreibt eine HEX-Datei, \"L\u00f6schen\" l\u00f6scht den Chip.\n"
        "\n"
        "Takt: Die Beispiele (blink, pwm, echo, firmware) sind f\u00fcr 4,8 MHz \u00fcbersetzt. "
        "\"Bootloader und Fuses\" stellt 4,8 MHz ein. Ein neuer Chip l\u00e4uft ab Werk mit 1,2 MHz "
        "(\"9,6 MHz / 8\"): wer mit korvaisp programmiert, w\u00e4hlt vorher in der Registerkarte "
        "\"Fuses\" \"4,8 MHz\" und klickt \"Fuses programmieren\", sonst l\u00e4uft blink viermal "
        "langsamer und echo nicht mit 38400 Baud.");
}

namespace {
std::optional<QString> examplesOverride;
}

void SetInstalledExamplesFolder(const std::optional<QString>& folder) { examplesOverride = folder; }

QString InstalledExamplesFolder()
{
    if (examplesOverride) return *examplesOverride;
    const QString folder =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" KORVANO_DATA_FROM_BIN "/examples");
    return QDir(folder).exists() ? folder : QString();
}

void StartInExamples(QFileDialog& dialog)
{
    // The learner's own copy first: there the examples can be changed.
    if (const QString copy = ExamplesCopyIfThere(); !copy.isEmpty())
        dialog.setDirectory(copy);
    else if (const QString folder = InstalledExamplesFolder(); !folder.isEmpty())
        dialog.setDirectory(folder);
}
