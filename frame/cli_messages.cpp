#include "frame/cli_messages.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Entry {
    const char* english;
    const char* german;
};

// Whole messages and the pieces messages are joined from, in the order
// they are joined.
constexpr Entry kTable[] = {
    // Arguments and help
    {"no action given", "keine Aktion angegeben"},
    {"unknown action", "unbekannte Aktion"},
    {"see korvaisp --help", "siehe korvaisp --help"},
    {"see korvatest --help", "siehe korvatest --help"},
    {" does not go with ", " passt nicht zu "},
    {": it uses no port", ": es benutzt keinen Port"},
    {" takes ", " erwartet "},
    {"no argument", "kein Argument"},
    {"one argument", "ein Argument"},
    {": empty file name", ": leerer Dateiname"},
    // The port
    {"no port selected: ", "kein Port gew\u00e4hlt: "},
    {" selects none (COM0); choose one with --port COMn",
     " w\u00e4hlt keinen (COM0); w\u00e4hlen Sie einen mit --port COMn"},
    {": no serial port of this machine is there (", ": an diesem Rechner ist dort keine serielle Schnittstelle ("},
    {" ports lists them; KORVANO_COMn names any other device)",
     " ports zeigt sie; KORVANO_COMn benennt jedes andere Ger\u00e4t)"},
    {": use COM1 to COM9 or a device path", ": w\u00e4hlen Sie COM1 bis COM9 oder einen Ger\u00e4tepfad"},
    {"no such port: ", "kein solcher Port: "},
    {" ports lists the ports", " ports zeigt die Ports"},
    {": permission denied: ", ": keine Berechtigung: "},
    {"hint: the serial devices belong to the group dialout; add your user to it (sudo adduser $USER "
     "dialout) and log in again",
     "Hinweis: die seriellen Ger\u00e4te geh\u00f6ren der Gruppe dialout; nehmen Sie Ihren Benutzer "
     "auf (sudo adduser $USER dialout) und melden Sie sich neu an"},
    {" cannot be opened: ", " kann nicht ge\u00f6ffnet werden: "},
    {"unknown reason", "unbekannter Grund"},
    {"chosen by --port", "gew\u00e4hlt mit --port"},
    {"chosen by ", "gew\u00e4hlt durch "},
    {"the default: there is no ", "die Voreinstellung: es gibt keine Datei "},
    {"the port failed ", "der Port ist ausgefallen "},
    {"device gone or I/O error", "Ger\u00e4t verschwunden oder Ein-/Ausgabefehler"},
    {"the result could not be written to standard output",
     "das Ergebnis konnte nicht auf die Standardausgabe geschrieben werden"},
    // When a port failed
    {"while programming", "beim Programmieren"},
    {"while erasing", "beim L\u00f6schen"},
    {"while writing the fuses", "beim Schreiben der Fuses"},
    {"while reading the fuses", "beim Lesen der Fuses"},
    {"while reading the fuses back", "beim Zur\u00fccklesen der Fuses"},
    {"while entering programming mode", "beim Eintritt in den Programmiermodus"},
    {"while reading the signature", "beim Lesen der Signatur"},
    {"while reading the flash", "beim Lesen des Flash"},
    {"during the installation", "w\u00e4hrend der Installation"},
    {"during the upload", "w\u00e4hrend des Uploads"},
    {"while sending the calibration stream", "beim Senden der Kalibrierfolge"},
    // The chip's answers
    {"the chip does not answer", "der Chip antwortet nicht"},
    {" (no 0x53 echo to Programming Enable, also not at the slower ISP clocks): is the board connected and "
     "RES held at GND?",
     " (kein Echo 0x53 auf Programming Enable, auch nicht mit langsameren ISP-Takten): ist das Board "
     "angeschlossen und steckt der Jumper auf RES an GND?"},
    {"the chip stopped answering ", "der Chip antwortet nicht mehr "},
    {" (its instructions came back without their echo): is the board still connected?",
     " (seine Befehle kamen ohne Echo zur\u00fcck): ist das Board noch angeschlossen?"},
    {"(nothing was erased or written)", "(nichts wurde gel\u00f6scht oder geschrieben)"},
    {"(nothing was erased)", "(nichts wurde gel\u00f6scht)"},
    {"(nothing was written)", "(nichts wurde geschrieben)"},
    {"while the fuses were written", "beim Schreiben der Fuses"},
    {"the chip's signature ", "die Signatur des Chips "},
    {" is no known chip (", " ist kein bekannter Chip ("},
    {"): nothing was erased or written; ", "): nichts wurde gel\u00f6scht oder geschrieben; "},
    {"is a chip in the socket, seated well, and RES held at GND?",
     "steckt ein Chip richtig im Sockel und der Jumper auf RES an GND?"},
    {"is it another AVR? Put in one of the chips named.",
     "ist es ein anderer AVR? Setzen Sie einen der genannten Chips ein."},
    {"(no known chip)", "(kein bekannter Chip)"},
    {"the chip is an ", "der Chip ist ein "},
    {": its fuses have no clock for \"", ": seine Fuses haben keinen Takt f\u00fcr \""},
    {"\" (the presets are the ATtiny13's); nothing was written; use one of:",
     "\" (die Vorgaben sind die des ATtiny13); nichts wurde geschrieben; m\u00f6glich sind:"},
    {"korvatest is for the ATtiny13 (its bootloader and firmware are written for it); the chip is an ",
     "korvatest ist f\u00fcr den ATtiny13 (Bootloader und Firmware sind f\u00fcr ihn geschrieben); der Chip ist ein "},
    {": nothing was erased or written", ": nichts wurde gel\u00f6scht oder geschrieben"},
    {"nothing was programmed", "es wurde nichts programmiert"},
    {"the chip does not answer (no 0x53 echo to Programming Enable): nothing was written; is the board "
     "connected and RES held at GND?",
     "der Chip antwortet nicht (kein Echo 0x53 auf Programming Enable): nichts wurde geschrieben; ist "
     "das Board angeschlossen und steckt der Jumper auf RES an GND?"},
    {"the bootloader does not answer (no greeting 0x69): is it installed and RES open?",
     "der Bootloader antwortet nicht (keine Begr\u00fc\u00dfung 0x69): ist er installiert und der "
     "Jumper auf RES offen?"},
    {"the bootloader's answer is wrong, the upload was stopped there (no further page, no run command): ",
     "die Antwort des Bootloaders ist falsch, der Upload wurde dort abgebrochen (keine weitere Seite, "
     "kein Startbefehl): "},
    // Results
    {"erase sequence sent", "L\u00f6schfolge gesendet"},
    {"programmed ", "programmiert: "},
    {"uploaded ", "hochgeladen: "},
};

const char* LanguageSetting()
{
    // LANGUAGE is a list ("de:en"); its first entry decides.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    return "";
}

}  // namespace

bool CliGerman() { return std::strncmp(LanguageSetting(), "de", 2) == 0; }

const char* Msg(const char* english)
{
    if (!CliGerman()) return english;
    for (const Entry& e : kTable)
        if (std::strcmp(e.english, english) == 0) return e.german;
    return english;
}

int CliMessageCount() { return static_cast<int>(sizeof kTable / sizeof kTable[0]); }
