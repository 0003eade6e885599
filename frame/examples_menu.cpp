#include "frame/examples_menu.h"

#include "files/user_folder.h"
#include "frame/examples_copy.h"
#include "frame/first_steps.h"

#include <QDir>
#include <QFileDialog>

namespace {

QString CopyFolder(QString* why = nullptr)
{
    std::string error;
    const std::string folder = ExamplesCopyFolder(error);
    if (why) *why = QString::fromStdString(error);
    return QDir::toNativeSeparators(QString::fromStdString(folder));
}

}  // namespace

QString ExamplesCopyIfThere()
{
    const QString folder = CopyFolder();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

QString CopyExamplesForLearner(QFileDialog* dialog)
{
    const QString installed = InstalledExamplesFolder();
    if (installed.isEmpty())
        return QString::fromUtf8("Die mitgelieferten Beispiele wurden nicht gefunden: das Programm l\u00e4uft "
                                 "nicht aus einer Installation. Nichts wurde kopiert.");
    QString why;
    const QString folder = CopyFolder(&why);
    if (folder.isEmpty())
        return QString::fromUtf8("Es gibt keinen Ordner f\u00fcr die Beispiele (%1). Nichts wurde kopiert.").arg(why);
    const ExamplesCopyResult r = CopyExamples(installed.toStdString(), folder.toStdString());
    if (!r.ok)
        return QString::fromUtf8("Die Beispiele konnten nicht nach %1 kopiert werden: %2. %3 Dateien wurden "
                                 "kopiert; was dort schon war, blieb unver\u00e4ndert.")
            .arg(folder, QString::fromStdString(r.error))
            .arg(r.copied);
    if (dialog) dialog->setDirectory(folder);
    QString text = QString::fromUtf8("Die Beispiele sind jetzt in %1 (neu kopiert: %2 Dateien").arg(folder).arg(r.copied);
    if (r.kept > 0) text += QString::fromUtf8("; schon vorhanden und unver\u00e4ndert: %1").arg(r.kept);
    text += QString::fromUtf8(").\n\nDort d\u00fcrfen Sie sie \u00e4ndern und mit make \u00fcbersetzen. Das "
                              "Dateifenster \u00f6ffnet jetzt dort; eine .c-Datei wird beim Laden "
                              "\u00fcbersetzt (Hilfe \u2192 Eigene Programme).");
    return text;
}

QString OwnProgramsText()
{
    QString folder = CopyFolder();
    if (folder.isEmpty()) folder = "korvano-Beispiele";
    return QString::fromUtf8(
               "Eigene Programme\n"
               "\n"
               "1. \"Datei\" \u2192 \"Beispiele kopieren\u2026\" legt die Beispiele in den Ordner %1. Dort "
               "d\u00fcrfen Sie sie \u00e4ndern.\n"
               "2. \u00d6ffnen Sie eine .c-Datei (z. B. blink/blink.c) in einem beliebigen Editor, \u00e4ndern "
               "Sie sie und speichern Sie.\n"
               "3. W\u00e4hlen Sie die .c-Datei wie eine HEX-Datei: in korvaisp mit \"Programmieren\" "
               "(Registerkarte \"Program\", Jumper auf \"RES an GND\"), in korvatest mit \"Hex-Datei laden\" "
               "(Registerkarte \"Upload\"). Das Programm wird mit avr-gcc \u00fcbersetzt, die HEX-Datei "
               "daneben gelegt und in den Chip geschrieben. Meldet der Compiler Fehler, zeigt ein Fenster "
               "seine Zeilen, und nichts wird gesendet.\n"
               "\n"
               "Takt: Ein Programm wartet nur dann richtig, wenn es f\u00fcr den Takt \u00fcbersetzt ist, mit "
               "dem der Chip l\u00e4uft (F_CPU). korvaisp \u00fcbersetzt f\u00fcr den Takt, den die Fuses des "
               "Chips gerade w\u00e4hlen, korvatest f\u00fcr die 4,8 MHz seiner Installation. Wer die Fuses "
               "danach \u00e4ndert, l\u00e4dt die .c-Datei neu.\n"
               "\n"
               "avr-gcc: unter Debian \"sudo apt install gcc-avr avr-libc make\"; unter Windows eine "
               "AVR-8-Bit-Toolchain in den Ordner avr-gcc neben korvaisp.exe und korvatest.exe entpacken.")
        .arg(folder);
}
