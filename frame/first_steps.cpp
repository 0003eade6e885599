#include "frame/first_steps.h"

#include "frame/examples_menu.h"
#include "board/analyzer_labels.h"
#include "frame/labels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include <string>

namespace {

// A label as the text names it: in quotes.
std::string Q(const char* label) { return std::string("\"") + label + "\""; }

}  // namespace

QString FirstStepsText()
{
    using namespace label;
    const std::string text =
        std::string("Erste Schritte mit dem ATtiny13-Lernpaket\n"
                    "\n"
                    "1. Board an die serielle Schnittstelle anschlie\u00dfen und im Men\u00fc ") +
        Q(kComMenu) + " den Port w\u00e4hlen.\n"
        "2. Jumper auf " + Q(kResGnd) + " stecken. korvatest, Registerkarte " + Q(kInitTab) + ": " +
        Q(kInstall) + " schreibt den Bootloader und stellt den Takt auf 4,8 MHz.\n"
        "3. Jumper auf " + Q(kResOpen) + " umstecken. Registerkarte " + Q(kInitTab) + ": " + Q(kCalibrate) +
        ".\n"
        "4. Registerkarte " + Q(kUploadTab) + ": " + Q(kLoadHex) + " schreibt ein Programm \u00fcber den "
        "Bootloader in den Chip (z. B. examples/blink/blink.hex); es startet sofort.\n"
        "5. Registerkarte " + Q(kTerminalTab) + ": Bytes und Text senden und empfangen (Beispiel echo). "
        "Registerkarten " + Q(kInterfaceTab) + " und " + Q(kScopeTab) + ": Ports, PWM und "
        "Analogeing\u00e4nge, nach dem Upload von examples/firmware/firmware.hex.\n"
        "\n"
        "Ohne Bootloader, mit korvaisp (Jumper auf " + Q(kResGnd) + "): Registerkarte " + Q(kProgramTab) +
        ", " + Q(kProgram) + " schreibt eine HEX-Datei, " + Q(kErase) + " l\u00f6scht den Chip.\n"
        "\n"
        "Takt: Die Beispiele (blink, pwm, echo, firmware) sind f\u00fcr 4,8 MHz \u00fcbersetzt. " +
        Q(kInstall) + " stellt 4,8 MHz ein. Ein neuer Chip l\u00e4uft ab Werk mit 1,2 MHz "
        "(\"9,6 MHz / 8\"): wer mit korvaisp programmiert, w\u00e4hlt vorher in der Registerkarte " +
        Q(kFusesTab) + " \"4,8 MHz\" und klickt " + Q(kFuseProg) + ", sonst l\u00e4uft blink viermal "
        "langsamer und echo nicht mit 38400 Baud.\n"
        "\n" + std::string(kAnalyzerHelp) +
        "\n"
        "\n"
        "Ohne Board: Ein Port, der auf das virtuelle Board zeigt, \u00f6ffnet das Fenster " + Q(kBoardWindow) +
        ". Seine Registerkarte " + Q(kRegisterTab) + " zeigt die I/O-Register des laufenden Chips: Wert, "
        "Bits und in Worten, was sie einstellen (z. B. TCCR0B \"Modus: Fast-PWM, Vorteiler 64\"). Sie werden "
        "f\u00fcnfmal in der Sekunde neu gelesen; was sich seit dem letzten Mal ge\u00e4ndert hat, ist gelb "
        "hinterlegt. Der Pfeil vor einem Register zeigt seine Bits mit den Namen aus dem Datenblatt.\n" +
        "\n"
        "Virtuelles Board: Die Leiste oben im Fenster h\u00e4lt den Chip an (" + Q(kPause) + "), f\u00fchrt "
        "genau einen Befehl aus (" + Q(kStep) + ") oder l\u00e4uft bis zum n\u00e4chsten Befehl, der PORTB "
        "oder DDRB \u00e4ndert (" + Q(kRunToPortChange) + "). \"1/10\", \"1/100\" und \"1/1000\" sind "
        "Zeitlupe: die LED von blink wechselt bei 1/100 alle 50 Sekunden statt jede halbe Sekunde; "
        "die Zeit des Boards und des Chips l\u00e4uft dabei richtig weiter. Sobald korvaisp oder korvatest den Port benutzen, l\u00e4uft "
        "das Board wieder in " + Q(kRealTime) + " (die Liste der Ereignisse sagt es).\n"
        "Mit " + Q(kGdbServe) + " (Port 1234) kann avr-gdb den Chip untersuchen: "
        "avr-gdb blink.elf -ex \"target remote :1234\", dann break main, continue, stepi, "
        "info registers. Nur Programme auf diesem Rechner k\u00f6nnen sich verbinden.";
    return QString::fromStdString(text);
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
