#include "testbench/cli/korvatest_help.h"

#include "frame/cli_common.h"
#include "frame/cli_messages.h"
#include "frame/labels.h"

#include <string>

namespace {

using namespace label;

// A window's label as the help names it: in quotes.
std::string Q(const char* label) { return std::string("\"") + label + "\""; }

std::string English()
{
    return std::string() +
    "Usage: korvatest ACTION [ARGUMENTS] [--port COMn|DEVICE]\n"
    "Without arguments the window opens.\n"
    "\n"
    "Actions:\n"
    "  install [--file F] [--no-verify]\n"
    "        the " + Q(kInstall) + " sequence (hold RES at GND): write the\n"
    "        bootloader file into the flash by ISP, then the fuses high 0xEB, low\n"
    "        0x79. The file is F, else VTQT417.hex in the working directory, else\n"
    "        the one in the installed data folder (share/korvano); the run says\n"
    "        which file it used. Then the written pages and both fuses are read\n"
    "        back and compared (not with --no-verify)\n"
    "  calibrate\n"
    "        the " + Q(kCalibrate) + " stream (RES open): 0xFF, then\n"
    "        twenty 0x00 at 20 ms; then the bootloader is entered as an upload\n"
    "        enters it: without its greeting the chip did not run (RES at GND?)\n"
    "        and the calibration is not confirmed (exit 6)\n"
    "  upload FILE.hex\n"
    "        the upload through the bootloader (RES open): the reset jump (the\n"
    "        program's first word, which must be an RJMP) is moved to word\n"
    "        0x17E, pages 0 to f and page 23 are sent, then the run command.\n"
    "        A program with a byte at 0x2FC (the reset slot) or above (the\n"
    "        bootloader's pages) is refused before anything is sent (exit 5);\n"
    "        one that ends in page 23 below that is sent whole, with a warning\n"
    "        (\"Programm zu lang\").\n"
    "        A C file (blink.c) is built first with avr-gcc for the ATtiny13 at\n"
    "        the 4,8 MHz the installation sets; its HEX file is written beside it.\n"
    "        A compiler error sends nothing (exit 5).\n"
    "  ports\n"
    "        the serial ports found, as the " + std::string(kComMenu) + " menu shows them: number, device,\n"
    "        what it is\n"
    "  terminal [--baud N] [--seconds S] [--hex]\n"
    "        the supply on (RTS on, DTR off), standard input sent to the chip,\n"
    "        what arrives printed (raw bytes; --hex: in hex) until the input\n"
    "        ends and S seconds (default 1) have passed, or until interrupted;\n"
    "        N is the port's rate (default 38400)\n"
    "\n";
}

std::string German()
{
    return std::string() +
    "Aufruf: korvatest AKTION [ARGUMENTE] [--port COMn|GER\u00c4T]\n"
    "Ohne Argumente \u00f6ffnet sich das Fenster.\n"
    "\n"
    "Aktionen:\n"
    "  install [--file DATEI] [--no-verify]\n"
    "        die Folge " + Q(kInstall) + " (stecken Sie den Jumper auf RES an\n"
    "        GND): schreibt die Bootloader-Datei per ISP in den Flash, dann die Fuses\n"
    "        High 0xEB, Low 0x79. Die Datei ist DATEI, sonst VTQT417.hex im\n"
    "        Arbeitsverzeichnis, sonst die im installierten Datenordner\n"
    "        (share/korvano); der Lauf sagt, welche Datei er benutzt hat. Danach\n"
    "        werden die geschriebenen Seiten und beide Fuses zur\u00fcckgelesen und\n"
    "        verglichen (nicht mit --no-verify)\n"
    "  calibrate\n"
    "        die Folge " + Q(kCalibrate) + " (Jumper auf " + kResOpen + "): 0xFF,\n"
    "        dann zwanzigmal 0x00 im Abstand von 20 ms; danach wird der Bootloader\n"
    "        betreten wie beim Upload: ohne seine Begr\u00fc\u00dfung lief der Chip nicht\n"
    "        (Jumper auf RES an GND?), die Kalibrierung ist nicht best\u00e4tigt (Exit 6)\n"
    "  upload DATEI.hex\n"
    "        der Upload \u00fcber den Bootloader (Jumper auf RES offen): der Reset-Sprung\n"
    "        (das erste Wort des Programms, es muss ein RJMP sein) wird nach Wort\n"
    "        0x17E verlegt, die Seiten 0 bis f und Seite 23 werden gesendet, dann\n"
    "        der Startbefehl. Ein Programm mit einem Byte bei 0x2FC (dem Platz des\n"
    "        Reset-Sprungs) oder dar\u00fcber (den Seiten des Bootloaders) wird\n"
    "        abgewiesen, bevor etwas gesendet wird (Exit-Code 5); eines, das darunter\n"
    "        in Seite 23 endet, wird ganz gesendet, mit einer Warnung\n"
    "        (\"Programm zu lang\").\n"
    "        Eine C-Datei (blink.c) wird zuerst mit avr-gcc f\u00fcr den ATtiny13 mit\n"
    "        den 4,8 MHz der Installation \u00fcbersetzt; ihre HEX-Datei entsteht\n"
    "        daneben. Ein Compilerfehler sendet nichts (Exit-Code 5).\n"
    "  ports\n"
    "        die gefundenen seriellen Ports, wie das Men\u00fc " + std::string(kComMenu) + " sie zeigt: Nummer,\n"
    "        Ger\u00e4t, was es ist\n"
    "  terminal [--baud N] [--seconds S] [--hex]\n"
    "        schaltet die Versorgung ein (RTS an, DTR aus), sendet die\n"
    "        Standardeingabe an den Chip und gibt aus, was ankommt (rohe Bytes;\n"
    "        --hex: hexadezimal), bis die Eingabe endet und S Sekunden (Vorgabe 1)\n"
    "        vergangen sind, oder bis Sie abbrechen; N ist die Baudrate des Ports\n"
    "        (Vorgabe 38400)\n"
    "\n";
}

}  // namespace

std::string KorvatestHelp() { return (CliGerman() ? German() : English()) + OptionsHelp() + "\n" + ExitCodeHelp(); }
