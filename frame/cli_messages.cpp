/*
 * Turns an English message into the text to print, in German or English, with its values filled
 * in. The English text itself is the key: it is looked up in kTable while its {0}, {1} marks are
 * still in place, and FillText puts the values in afterwards. Msg and the two-argument MsgFill
 * take the language from the environment at each call; MsgIn, MsgFillIn and the MsgFill with a
 * bool take it from the caller, and MsgBoth builds both texts at once. Error numbers of the system
 * have their own German table, which SystemReason searches by number and GermanSystemWords by
 * wording.
 */
#include "frame/cli_messages.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace {

// One message in both languages. The two texts belong together by their marks: a mark such as {1}
// has to mean the same value in both, because one list of values fills whichever text is chosen.
// The pointers refer to string literals, which live as long as the program, so GermanMsg can hand
// them out without copying. A new message needs a row here to appear in German; the lookup takes
// the first row whose key fits, so a second row with the same English text would have no effect.
struct Entry {
    // The key, compared byte for byte with the text a caller passes. Blanks at either end count
    // too: the row for a compiler that could not be started ends in ": " because the caller
    // appends the detail directly. When the wording at a call changes, this text has to change
    // with it, or the lookup finds nothing and the message stays English under a German setting.
    const char* english;
    // Marks are found by their digit and not by their place, so the German sentence may put {1}
    // before {0} or use one twice, as the row about the bootloader's area does with {1}. A mark
    // whose number is beyond the values of the call is printed as it stands, so the numbers here
    // must not go past those of the English text.
    const char* german;
};

// Whole messages, with {0}, {1}, ... where their values stand (in German
// word order in the German text); the phrases filled into them ("while
// programming"); and the pieces MsgPieces finds in texts of the layers
// below (the port's reasons, the adapter's latency note).
constexpr Entry kTable[] = {
    // Arguments and help
    {"no action given", "keine Aktion angegeben"},
    {"unknown action \"{0}\"", "unbekannte Aktion \"{0}\""},
    {"{0} does not go with {1}", "{0} passt nicht zu {1}"},
    {"--port does not go with {0}: it uses no port", "--port passt nicht zu {0}: es benutzt keinen Port"},
    {"{0} takes no argument", "{0} erwartet kein Argument"},
    {"{0} takes one argument", "{0} erwartet ein Argument"},
    {"{0}: empty file name", "{0}: leerer Dateiname"},
    {"{0} needs a value", "{0} braucht einen Wert"},
    {"{0} takes no value", "{0} nimmt keinen Wert"},
    {"unknown option {0}", "unbekannte Option {0}"},
    {"--baud {0}: a rate from 50 to 4000000", "--baud {0}: eine Baudrate von 50 bis 4000000"},
    {"--seconds {0}: a number from 0 to 86400", "--seconds {0}: eine Zahl von 0 bis 86400"},
    {"see korvaisp --help", "siehe korvaisp --help"},
    {"see korvatest --help", "siehe korvatest --help"},
    // The port
    {"hint: close the program that holds the port (a terminal program, or korvaisp or korvatest in another "
     "window) and try again",
     "Hinweis: schlie\u00dfen Sie das Programm, das den Port belegt (ein Terminalprogramm, oder korvaisp oder "
     "korvatest in einem anderen Fenster), und versuchen Sie es noch einmal"},
    {"hint: a USB serial adapter (ttyUSB, ttyACM) opens for the user logged in at the computer once the udev "
     "rule of the korvano package is there (install the package, then plug the adapter in again); any serial "
     "port opens for members of the group dialout (sudo adduser $USER dialout, then log in again)",
     "Hinweis: Ein USB-Seriell-Adapter (ttyUSB, ttyACM) \u00f6ffnet sich dem am Rechner angemeldeten Benutzer, "
     "sobald die udev-Regel des Pakets korvano da ist (das Paket installieren, dann den Adapter neu einstecken); "
     "jede serielle Schnittstelle \u00f6ffnet sich den Mitgliedern der Gruppe dialout (sudo adduser $USER "
     "dialout, dann neu anmelden)"},
    {"unknown reason", "unbekannter Grund"},
    {"chosen by --port", "gew\u00e4hlt mit --port"},
    {"the default: there is no {0}", "die Voreinstellung: es gibt keine Datei {0}"},
    {"the default: {0} is not a readable file", "die Voreinstellung: {0} ist keine lesbare Datei"},
    {"the FTDI adapter ", "der FTDI-Adapter "},
    {" delivers received bytes only every ", " liefert empfangene Bytes nur alle "},
    {" ms (its latency_timer may not be changed): uploads and the terminal are slower. To allow it, add the udev "
     "rule from the README (USB adapters) and plug the adapter in again",
     " ms (sein latency_timer darf nicht ge\u00e4ndert werden): Uploads und das Terminal sind langsamer. Um es "
     "zu erlauben, richten Sie die udev-Regel aus der README ein (USB adapters) und stecken Sie den Adapter neu "
     "ein"},
    {(" ms: uploads and the terminal are slower. Set it to 1 ms: Device Manager \u2192 Ports \u2192 Properties "
      "\u2192 Port Settings \u2192 Advanced \u2192 Latency Timer (msec) = 1"),
     (" ms: Uploads und das Terminal sind langsamer. Stellen Sie 1 ms ein: Ger\u00e4temanager \u2192 "
      "Anschl\u00fcsse \u2192 Eigenschaften \u2192 Anschlusseinstellungen \u2192 Erweitert \u2192 Wartezeit "
      "(ms) = 1")},
    {"the port failed in the terminal: {0}", "der Port ist im Terminal ausgefallen: {0}"},
    {"device gone or I/O error", "Ger\u00e4t verschwunden oder Ein-/Ausgabefehler"},
    {"the result could not be written to standard output",
     "das Ergebnis konnte nicht auf die Standardausgabe geschrieben werden"},
    {"--port {0}: no serial port of this machine is there ({1} ports lists them; KORVANO_COMn names any other "
     "device)",
     "--port {0}: an diesem Rechner ist dort keine serielle Schnittstelle ({1} ports zeigt sie; KORVANO_COMn "
     "benennt jedes andere Ger\u00e4t)"},
    {"chosen by --port {0}", "gew\u00e4hlt mit --port {0}"},
    {"--port {0}: use COM1 to COM9 or a device path", "--port {0}: w\u00e4hlen Sie COM1 bis COM9 oder einen Ger\u00e4tepfad"},
    {"chosen by {0}", "gew\u00e4hlt durch {0}"},
    {"no port selected: {0} selects none (COM0); choose one with --port COMn",
     "kein Port gew\u00e4hlt: {0} w\u00e4hlt keinen (COM0); w\u00e4hlen Sie einen mit --port COMn"},
    {"note: {0}", "Hinweis: {0}"},
    {"no such port: {0} ({1}); {2} ports lists the ports", "kein solcher Port: {0} ({1}); {2} ports zeigt die Ports"},
    {"{0} ({1}): permission denied: {2}", "{0} ({1}): keine Berechtigung: {2}"},
    {"no such port: {0} ({1}, {2}): {3}", "kein solcher Port: {0} ({1}, {2}): {3}"},
    {"{0} ({1}, {2}): in use by another program: {3}", "{0} ({1}, {2}): von einem anderen Programm belegt: {3}"},
    {"{0} ({1}, {2}) cannot be opened: {3}", "{0} ({1}, {2}) kann nicht ge\u00f6ffnet werden: {3}"},
    {"note: the chip answered only at the slow ISP clock, {0} ms a step (it runs on a very slow clock, such as "
     "\"128 kHz / 8\", or the USB adapter delivers CTS later than expected)",
     "Hinweis: der Chip antwortete nur mit dem langsamen ISP-Takt, {0} ms je Schritt (er l\u00e4uft mit einem sehr "
     "langsamen Takt wie \"128 kHz / 8\", oder der USB-Adapter liefert CTS sp\u00e4ter als erwartet)"},
    {"the result could not be written to standard output: {0}",
     "das Ergebnis konnte nicht auf die Standardausgabe geschrieben werden: {0}"},
    {"{0} from the installed data folder", "{0} aus dem installierten Datenordner"},
    {"{0} from the working directory {1}", "{0} aus dem Arbeitsverzeichnis {1}"},
    {"using {0}", "benutzt wird {0}"},
    {"the fuses were written (high {0}, low {1}), but the chip does not answer for the read-back (no 0x53 echo to "
     "Programming Enable): they are not verified; is the board still connected and RES held at GND? Check them "
     "with korvaisp fuses --read",
     "die Fuses wurden geschrieben (High {0}, Low {1}), aber beim Zur\u00fccklesen antwortet der Chip nicht (kein "
     "Echo 0x53 auf Programming Enable): sie sind nicht gepr\u00fcft; ist das Board noch angeschlossen und steckt "
     "der Jumper auf RES an GND? Pr\u00fcfen Sie sie mit korvaisp fuses --read"},
    {"the fuses were written (high {0}, low {1}), but the chip stopped answering while they were read back: they "
     "are not verified; is the board still connected? Check them with korvaisp fuses --read",
     "die Fuses wurden geschrieben (High {0}, Low {1}), aber beim Zur\u00fccklesen antwortete der Chip nicht mehr: "
     "sie sind nicht gepr\u00fcft; ist das Board noch angeschlossen? Pr\u00fcfen Sie sie mit korvaisp fuses --read"},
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
    {"while the fuses were read back", "beim Zur\u00fccklesen der Fuses"},
    {"while the fuses were read", "beim Lesen der Fuses"},
    {"while the signature was read", "beim Lesen der Signatur"},
    {"while the flash was read (nothing was written)", "beim Lesen des Flash (nichts wurde geschrieben)"},
    {"for the read-back", "beim Zur\u00fccklesen"},
    {"while the flash was read back", "beim Zur\u00fccklesen des Flash"},
    {"while reading the installation back", "beim Zur\u00fccklesen der Installation"},
    {"while entering programming mode for the read-back",
     "beim Eintritt in den Programmiermodus zum Zur\u00fccklesen"},
    {"the port failed {0}: {1}", "der Port ist ausgefallen {0}: {1}"},
    // The chip's answers
    {"the chip does not answer (no 0x53 echo to Programming Enable, also not at the slower ISP clocks): is the "
     "board connected and RES held at GND?",
     "der Chip antwortet nicht (kein Echo 0x53 auf Programming Enable, auch nicht mit langsameren ISP-Takten): ist "
     "das Board angeschlossen und steckt der Jumper auf RES an GND?"},
    {"the chip does not answer {0} (no 0x53 echo to Programming Enable, also not at the slower ISP clocks): is the "
     "board connected and RES held at GND?",
     "der Chip antwortet nicht {0} (kein Echo 0x53 auf Programming Enable, auch nicht mit langsameren ISP-Takten): "
     "ist das Board angeschlossen und steckt der Jumper auf RES an GND?"},
    {"the chip stopped answering {0} (its instructions came back without their echo): is the board still connected?",
     "der Chip antwortet nicht mehr {0} (seine Befehle kamen ohne Echo zur\u00fcck): ist das Board noch "
     "angeschlossen?"},
    {"the chip's signature {0} is no known chip ({1}): nothing was erased or written; is a chip in the socket, "
     "seated well, and RES held at GND?",
     "die Signatur des Chips {0} ist kein bekannter Chip ({1}): nichts wurde gel\u00f6scht oder geschrieben; steckt "
     "ein Chip richtig im Sockel und der Jumper auf RES an GND?"},
    {"the chip's signature {0} is no known chip ({1}): nothing was erased or written; is it another AVR? Put in one "
     "of the chips named.",
     "die Signatur des Chips {0} ist kein bekannter Chip ({1}): nichts wurde gel\u00f6scht oder geschrieben; ist es "
     "ein anderer AVR? Setzen Sie einen der genannten Chips ein."},
    {"the chip is an {0}: its fuses have no clock for \"{1}\" (the presets are the ATtiny13's); nothing was "
     "written; use one of:",
     "der Chip ist ein {0}: seine Fuses haben keinen Takt f\u00fcr \"{1}\" (die Vorgaben sind die des ATtiny13); "
     "nichts wurde geschrieben; m\u00f6glich sind:"},
    {"korvatest is for the ATtiny13 (its bootloader and firmware are written for it); the chip is an {0}: nothing "
     "was erased or written",
     "korvatest ist f\u00fcr den ATtiny13 (Bootloader und Firmware sind f\u00fcr ihn geschrieben); der Chip ist ein "
     "{0}: nichts wurde gel\u00f6scht oder geschrieben"},
    {"korvatest is for the ATtiny13 (its bootloader and firmware are written for it); the chip is an unknown one, "
     "signature {0}: nothing was erased or written",
     "korvatest ist f\u00fcr den ATtiny13 (Bootloader und Firmware sind f\u00fcr ihn geschrieben); der Chip ist ein "
     "unbekannter, Signatur {0}: nichts wurde gel\u00f6scht oder geschrieben"},
    {"the chip stopped answering while the flash was written (its instructions came back without their echo): "
     "the bootloader is incomplete; the fuses were written; is the board still connected? Install again",
     "der Chip antwortet beim Schreiben des Flash nicht mehr (seine Befehle kamen ohne Echo zur\u00fcck): der "
     "Bootloader ist unvollst\u00e4ndig; die Fuses wurden geschrieben; ist das Board noch angeschlossen? "
     "Installieren Sie noch einmal"},
    {"the chip stopped answering while the flash was written (its instructions came back without their echo): "
     "the bootloader is incomplete, and the fuse step did not succeed either; is the board still connected? "
     "Install again",
     "der Chip antwortet beim Schreiben des Flash nicht mehr (seine Befehle kamen ohne Echo zur\u00fcck): der "
     "Bootloader ist unvollst\u00e4ndig, und auch das Schreiben der Fuses gelang nicht; ist das Board noch "
     "angeschlossen? Installieren Sie noch einmal"},
    {"the bootloader's answer is wrong, the upload was stopped there (no further page, no run command): {0}",
     "die Antwort des Bootloaders ist falsch, der Upload wurde dort abgebrochen (keine weitere Seite, kein "
     "Startbefehl): {0}"},
    {"(nothing was erased or written)", "(nichts wurde gel\u00f6scht oder geschrieben)"},
    {"(nothing was erased)", "(nichts wurde gel\u00f6scht)"},
    {"(nothing was written)", "(nichts wurde geschrieben)"},
    {"while the fuses were written", "beim Schreiben der Fuses"},
    {"(no known chip)", "(kein bekannter Chip)"},
    {"nothing was programmed", "es wurde nichts programmiert"},
    {"the chip does not answer (no 0x53 echo to Programming Enable): nothing was written; is the board "
     "connected and RES held at GND?",
     "der Chip antwortet nicht (kein Echo 0x53 auf Programming Enable): nichts wurde geschrieben; ist "
     "das Board angeschlossen und steckt der Jumper auf RES an GND?"},
    {"the bootloader does not answer (no greeting 0x69): is it installed and RES open?",
     "der Bootloader antwortet nicht (keine Begr\u00fc\u00dfung 0x69): ist er installiert und der "
     "Jumper auf RES offen?"},
    {"the chip does not answer for the read-back (no 0x53 echo): the installation is not verified; is RES still "
     "held at GND?",
     "der Chip antwortet beim Zur\u00fccklesen nicht (kein Echo 0x53): die Installation ist nicht gepr\u00fcft; "
     "steckt der Jumper noch auf RES an GND?"},
    {"the chip stopped answering while the installation was read back: it is not verified; is the board still "
     "connected?",
     "der Chip antwortet beim Zur\u00fccklesen der Installation nicht mehr: sie ist nicht gepr\u00fcft; ist das "
     "Board noch angeschlossen?"},
    {"the flash was written, but the chip did not answer in the fuse step (no 0x53 echo)",
     "der Flash wurde geschrieben, aber beim Schreiben der Fuses antwortete der Chip nicht (kein Echo 0x53)"},
    {"the flash was written, but the fuse writes came back without their echo (no 0xA8): the fuses may not be "
     "set; is the board still connected? Install again",
     "der Flash wurde geschrieben, aber die Befehle f\u00fcr die Fuses kamen ohne Echo zur\u00fcck (kein 0xA8): "
     "die Fuses sind vielleicht nicht gesetzt; ist das Board noch angeschlossen? Installieren Sie noch einmal"},
    {"The calibration stream was sent, but no bootloader greeted afterwards (no 0x69 when it was entered): the "
     "chip did not run, so the oscillator is not calibrated. Most likely the jumper is on RES at GND (the chip is "
     "held in reset), or the bootloader is not installed. Put the jumper on RES open (install the bootloader "
     "first, with RES at GND) and calibrate again.",
     "Die Kalibrierfolge wurde gesendet, aber danach meldete sich kein Bootloader (keine Begr\u00fc\u00dfung 0x69 "
     "beim Eintritt): der Chip lief nicht, der Oszillator ist nicht kalibriert. Wahrscheinlich steckt der Jumper "
     "auf RES an GND (der Chip wird im Reset gehalten), oder der Bootloader ist nicht installiert. Stecken Sie "
     "den Jumper auf RES offen (den Bootloader vorher mit RES an GND installieren) und kalibrieren Sie noch "
     "einmal."},
    {"the chip holds korvatest's bootloader (word 0 jumps to word 0x180); programming erases it, and korvatest's "
     "uploads fail until it is installed again (korvatest install, RES at GND)",
     "im Chip steht der Bootloader von korvatest (Wort 0 springt zu Wort 0x180); Programmieren l\u00f6scht ihn, und "
     "die Uploads von korvatest scheitern, bis er wieder installiert ist (korvatest install, Jumper auf RES an "
     "GND)"},
    {"The chip holds korvatest's bootloader. Programming erases it: korvatest's uploads then fail until it is "
     "installed again (korvatest, tab \"Initialisieren\", \"Bootloader und Fuses\", RES at GND).\n\nProgram all "
     "the same?",
     "Im Chip steht der Bootloader von korvatest. Programmieren l\u00f6scht ihn: die Uploads von korvatest "
     "scheitern dann, bis er wieder installiert ist (korvatest, Registerkarte \"Initialisieren\", \"Bootloader "
     "und Fuses\", Jumper auf RES an GND).\n\nTrotzdem programmieren?"},
    {"The chip stopped answering while the pages were written (its instructions came back without their echo): it "
     "had been erased, so the old program is gone, and no page of the new one ({0} pages) was confirmed. Is the "
     "board still connected and the jumper on RES at GND? Then program again.",
     "Der Chip antwortete beim Schreiben der Seiten nicht mehr (seine Befehle kamen ohne Echo zur\u00fcck): er war "
     "schon gel\u00f6scht, das alte Programm ist also weg, und keine Seite des neuen ({0} Seiten) wurde "
     "best\u00e4tigt. Ist das Board noch angeschlossen und steckt der Jumper auf RES an GND? Dann noch einmal "
     "programmieren."},
    {"The chip stopped answering while the pages were written (its instructions came back without their echo): it "
     "had been erased, so the old program is gone; pages 0 to {0} of the new one were written, the rest of its {1} "
     "pages not. Is the board still connected and the jumper on RES at GND? Then program again.",
     "Der Chip antwortete beim Schreiben der Seiten nicht mehr (seine Befehle kamen ohne Echo zur\u00fcck): er war "
     "schon gel\u00f6scht, das alte Programm ist also weg; vom neuen wurden die Seiten 0 bis {0} geschrieben, der "
     "Rest seiner {1} Seiten nicht. Ist das Board noch angeschlossen und steckt der Jumper auf RES an GND? Dann "
     "noch einmal programmieren."},
    {"the fuses were written (high {0}, low {1})", "die Fuses wurden geschrieben (High {0}, Low {1})"},
    // Files and fuse presets
    {"The program's first word is {0}, no RJMP (relative jump, 0xCxxx): its reset jump cannot be moved aside "
     "for the bootloader. Nothing was sent to the chip.",
     "Das erste Wort des Programms ist {0}, kein RJMP (relativer Sprung, 0xCxxx): der Reset-Sprung kann nicht "
     "zum Bootloader verlegt werden. Es wurde nichts zum Chip gesendet."},
    {"The program's first word {0} is an RJMP to word {1}, outside the program's words 0x001 to 0x17D (word 0 "
     "leads to the bootloader, 0x17E up are its part of the flash): after the upload it would not start. Nothing "
     "was sent to the chip. Let the program start with a jump to its own code (as avr-gcc's vector table does).",
     "Das erste Wort des Programms, {0}, ist ein RJMP zu Wort {1}, au\u00dferhalb der Worte 0x001 bis 0x17D des "
     "Programms (Wort 0 f\u00fchrt zum Bootloader, ab 0x17E liegt sein Teil des Flash): nach dem Upload w\u00fcrde "
     "es nicht starten. Es wurde nichts zum Chip gesendet. Das Programm muss mit einem Sprung in seinen eigenen "
     "Code beginnen (wie die Vektortabelle von avr-gcc)."},
    {"\"{0}\" is none of the clock presets. Nothing was sent to the chip.\nThe presets are: {1} (with a comma or a "
     "point). Please choose one of them.",
     "\"{0}\" ist keine der Vorgaben f\u00fcr den Takt. Es wurde nichts zum Chip gesendet.\nM\u00f6glich sind: {1} "
     "(mit Komma oder Punkt). Bitte eine davon w\u00e4hlen."},
    {"The program holds data up to address {0}, beyond the ATtiny13's flash (1 KB, 0x0000 to 0x03FF): it is made for "
     "a larger chip. Nothing was sent to the chip. Build it for the ATtiny13 (korvaisp programs the larger chips).",
     "Das Programm enth\u00e4lt Daten bis Adresse {0}, jenseits des Flash des ATtiny13 (1 KB, 0x0000 bis 0x03FF): "
     "es ist f\u00fcr einen gr\u00f6\u00dferen Chip gemacht. Es wurde nichts zum Chip gesendet. \u00dcbersetzen Sie es "
     "f\u00fcr den ATtiny13 (die gr\u00f6\u00dferen Chips programmiert korvaisp)."},
    {"{0} sets data at {1}, above the chip's flash ({2}: {3}, 0x0000 to {4}; up to {5}): refused, nothing was "
     "programmed",
     "{0} setzt Daten bei {1}, oberhalb des Flash des Chips ({2}: {3}, 0x0000 bis {4}; Daten bis {5}): "
     "abgewiesen, es wurde nichts programmiert"},
    {"unknown fuse preset \"{0}\"; use one of:", "unbekannte Fuse-Vorgabe \"{0}\"; m\u00f6glich sind:"},
    {"{0}: cannot be written: {1}", "{0}: kann nicht geschrieben werden: {1}"},
    {"{0}: cannot be written: {1} (use --force to replace it)",
     "{0}: kann nicht geschrieben werden: {1} (mit --force wird sie ersetzt)"},
    {"{0}: cannot be written: {1} (nothing was read from the chip)",
     "{0}: kann nicht geschrieben werden: {1} (vom Chip wurde nichts gelesen)"},
    {"{0} exists; it is kept (use --force to replace it)",
     "{0} ist schon vorhanden; sie bleibt erhalten (mit --force wird sie ersetzt)"},
    {"{0} is the virtual board's state file (KORVANO_BOARD_STATE); it is kept, name another file",
     "{0} ist die Zustandsdatei des virtuellen Boards (KORVANO_BOARD_STATE); sie bleibt erhalten, nennen Sie "
     "eine andere Datei"},
    {"{0} is the virtual board's shared chip file; it is kept, name another file",
     "{0} ist die gemeinsame Chip-Datei des virtuellen Boards; sie bleibt erhalten, nennen Sie eine andere Datei"},
    {"{0} is the lock file of the virtual board's state file; it is kept, name another file",
     "{0} ist die Sperrdatei der Zustandsdatei des virtuellen Boards; sie bleibt erhalten, nennen Sie eine andere "
     "Datei"},
    {"{0} is no plain file (a folder, device, pipe or link); it is kept, name another file",
     "{0} ist keine gew\u00f6hnliche Datei (ein Ordner, Ger\u00e4t, eine Pipe oder ein Link); sie bleibt, wie sie "
     "ist, nennen Sie eine andere Datei"},
    {"{0}: cannot be opened: {1}", "{0}: kann nicht ge\u00f6ffnet werden: {1}"},
    {"{0}: refused by the HEX reader: {1}", "{0}: vom HEX-Leser abgewiesen: {1}"},
    {"{0}: refused by the HEX reader, line {1}: {2}", "{0}: vom HEX-Leser abgewiesen, Zeile {1}: {2}"},
    // Verifying
    {"verify mismatch: the chip holds fuses high {0}, low {1} after writing high {2}, low {3}",
     "Vergleich misslungen: der Chip hat die Fuses High {0}, Low {1} nach dem Schreiben von High {2}, Low {3}"},
    {"verify mismatch: the chip holds fuses high {0}, low {1}, extended {2} after writing high {3}, low {4}, "
     "extended {5}",
     "Vergleich misslungen: der Chip hat die Fuses High {0}, Low {1}, Extended {2} nach dem Schreiben von High "
     "{3}, Low {4}, Extended {5}"},
    {"verify failed: {0} sets {1} bytes from {2} on, beyond the {3}'s {4}-byte flash",
     "Vergleich misslungen: {0} setzt {1} Bytes ab {2}, jenseits des Flash des {3} ({4} Bytes)"},
    {"nothing was verified", "es wurde nichts verglichen"},
    {"verify mismatch at {0}: file {1}, chip {2} ({3} of {4} bytes differ)",
     "Vergleich misslungen bei {0}: Datei {1}, Chip {2} ({3} von {4} Bytes verschieden)"},
    {"verify mismatch: the flash is not blank at {0}: expected 0xFF, chip {1}",
     "Vergleich misslungen: der Flash ist nicht leer bei {0}: erwartet 0xFF, Chip {1}"},
    {"{0} sets no byte: nothing was verified", "{0} setzt kein Byte: es wurde nichts verglichen"},
    {"verified {0} bytes of {1}: the flash matches", "verglichen: {0} Bytes von {1}: der Flash stimmt \u00fcberein"},
    {"verified: all {0} bytes read 0xFF", "gepr\u00fcft: alle {0} Bytes lesen sich als 0xFF"},
    {"verified {0} bytes of flash and both fuses", "verglichen: {0} Bytes des Flash und beide Fuses"},
    {"installed {0}: {1} page; fuses high {2}, low {3}", "installiert: {0}: {1} Seite; Fuses High {2}, Low {3}"},
    {"installed {0}: {1} pages; fuses high {2}, low {3}", "installiert: {0}: {1} Seiten; Fuses High {2}, Low {3}"},
    {"uploaded {0}: pages 0 to {1} and page {2}, then the run command",
     "hochgeladen: {0}: Seiten 0 bis {1} und Seite {2}, dann der Startbefehl"},
    {"warning: {0}", "Warnung: {0}"},
    {"warning: program too long: only pages 0 to 23 are sent, the rest of the program is dropped",
     "Warnung: Programm zu lang: nur die Seiten 0 bis 23 werden gesendet, der Rest des Programms entf\u00e4llt"},
    {"{0} cannot be opened: {1}", "{0} kann nicht ge\u00f6ffnet werden: {1}"},
    // Results
    {"erase sequence sent", "L\u00f6schfolge gesendet"},
    {"programmed {0}: {1} page ({2} to {3})", "programmiert: {0}: {1} Seite ({2} bis {3})"},
    {"programmed {0}: {1} pages ({2} to {3})", "programmiert: {0}: {1} Seiten ({2} bis {3})"},
    {"fuses written for \"{0}\": high {1}, low {2}", "Fuses geschrieben f\u00fcr \"{0}\": High {1}, Low {2}"},
    {"fuses written for \"{0}\": high {1}, low {2}, extended {3} ({4})",
     "Fuses geschrieben f\u00fcr \"{0}\": High {1}, Low {2}, Extended {3} ({4})"},
    {"read {0} bytes of flash into {1}", "gelesen: {0} Bytes des Flash, gespeichert in {1}"},
    {"calibration stream sent: 0xFF, then twenty 0x00 at 20 ms; the bootloader greeted afterwards",
     "Kalibrierfolge gesendet: 0xFF, dann zwanzigmal 0x00 im Abstand von 20 ms; danach meldete sich der "
     "Bootloader"},
    // A C file built before it is written
    {"avr-gcc is not installed, so C files cannot be built (sudo apt install gcc-avr avr-libc)",
     "avr-gcc ist nicht installiert, darum k\u00f6nnen C-Dateien nicht \u00fcbersetzt werden "
     "(sudo apt install gcc-avr avr-libc)"},
    {"avr-gcc is not installed, so C files cannot be built (unpack an AVR 8-bit toolchain for Windows "
     "into the folder avr-gcc beside this program, or put its bin folder on PATH)",
     "avr-gcc ist nicht installiert, darum k\u00f6nnen C-Dateien nicht \u00fcbersetzt werden (entpacken Sie "
     "eine AVR-8-Bit-Toolchain f\u00fcr Windows in den Ordner avr-gcc neben diesem Programm oder nehmen Sie "
     "ihren Ordner bin in PATH auf)"},
    {"the compiler stopped with errors; nothing was written to the chip:",
     "der Compiler hat mit Fehlern abgebrochen; nichts wurde in den Chip geschrieben:"},
    {"the compiler could not be started; nothing was written to the chip: ",
     "der Compiler lie\u00df sich nicht starten; nichts wurde in den Chip geschrieben: "},
    {"the HEX file cannot be written beside the C file; nothing was written to the chip: ",
     "die HEX-Datei kann nicht neben die C-Datei geschrieben werden; nichts wurde in den Chip geschrieben: "},
    {"built for the {0} at F_CPU = {1} Hz", "\u00fcbersetzt f\u00fcr den {0} mit F_CPU = {1} Hz"},
    {"built {0} for the {1} at {2} Hz (F_CPU): {3}", "{0} f\u00fcr den {1} mit {2} Hz (F_CPU) \u00fcbersetzt: {3}"},
    {"the chip's fuses select no clock the board can run, so no F_CPU to build for; nothing was written to the chip "
     "(write a clock preset with korvaisp fuses)",
     "die Fuses des Chips w\u00e4hlen keinen Takt, mit dem das Board l\u00e4uft, also kein F_CPU zum "
     "\u00dcbersetzen; nichts wurde in den Chip geschrieben (schreiben Sie eine Taktvorgabe mit korvaisp fuses)"},
    // Progress labels
    {"Pages", "Seiten"},
    {"Write", "Schreiben"},
    {"Read", "Lesen"},
    {"Verify", "Pr\u00fcfen"},
    {"Blank check", "Leerpr\u00fcfung"},
    {"Upload", "Hochladen"},
    // The HEX reader's reasons
    {"the character 0x{0}", "das Zeichen 0x{0}"},
    {"{0} in column {1} is no hex digit ({2})", "{0} in Spalte {1} ist keine Hex-Ziffer ({2})"},
    {"count", "Anzahl"},
    {"address", "Adresse"},
    {"record type", "Satztyp"},
    {"checksum", "Pr\u00fcfsumme"},
    {"data byte {0}", "Datenbyte {0}"},
    {"record of type {0}", "Satz vom Typ {0}"},
    {"{0} with {1} instead of {2} data bytes", "{0} mit {1} statt {2} Datenbytes"},
    {"end record (type 01) with {0} data bytes", "Endesatz (Typ 01) mit {0} Datenbytes"},
    {"{0} sets the base address {1}; data there lies outside the image (up to address {2})",
     "{0} setzt die Basisadresse {1}; Daten dort liegen au\u00dferhalb des Abbilds (bis Adresse {2})"},
    {"unknown record type {0}", "unbekannter Satztyp {0}"},
    {"empty line", "leere Zeile"},
    {"the line does not begin with ':' but with {0}", "die Zeile beginnt nicht mit ':', sondern mit {0}"},
    {"line too short for count, address and record type ({0} characters)",
     "Zeile zu kurz f\u00fcr Anzahl, Adresse und Satztyp ({0} Zeichen)"},
    {"line too short: {0} data bytes and the checksum need {1} characters, the line has {2}",
     "Zeile zu kurz: {0} Datenbytes und die Pr\u00fcfsumme brauchen {1} Zeichen, die Zeile hat {2}"},
    {"after the checksum there is still {0} (column {1})", "nach der Pr\u00fcfsumme steht noch {0} (Spalte {1})"},
    {"checksum wrong: expected {0}, the line has {1}", "Pr\u00fcfsumme falsch: erwartet {0}, in der Zeile steht {1}"},
    {"data byte {0} at address {1} ({2}) lies above {3}, outside the image",
     "Datenbyte {0} an Adresse {1} ({2}) liegt \u00fcber {3}, au\u00dferhalb des Abbilds"},
    {"no end record (type 01) in the first {0} bytes of the file",
     "kein Endesatz (Typ 01) in den ersten {0} Bytes der Datei"},
    {"the file holds no data (no data record with at least one byte)",
     "die Datei enth\u00e4lt keine Daten (kein Datensatz mit wenigstens einem Byte)"},
    {"the file ends without an end record (type 01)", "die Datei endet ohne Endesatz (Typ 01)"},
    {"read error: {0}", "Lesefehler: {0}"},
    // A HEX file that was not loaded, and what follows from it
    {"The chip had been erased before the port failed, so the old program is gone, and no page of the new one "
     "({0} pages) was written. Plug the adapter in again, choose its port and program again.",
     "Der Chip war schon gel\u00f6scht, als der Port ausfiel: das alte Programm ist also weg, und vom neuen ({0} "
     "Seiten) wurde keine Seite geschrieben. Stecken Sie den Adapter wieder ein, w\u00e4hlen Sie seinen Port und "
     "programmieren Sie noch einmal."},
    {"The chip had been erased before the port failed, so the old program is gone; pages 0 to {0} of the new one "
     "were written, the rest of its {1} pages not. Plug the adapter in again, choose its port and program again.",
     "Der Chip war schon gel\u00f6scht, als der Port ausfiel: das alte Programm ist also weg; vom neuen wurden die "
     "Seiten 0 bis {0} geschrieben, der Rest seiner {1} Seiten nicht. Stecken Sie den Adapter wieder ein, "
     "w\u00e4hlen Sie seinen Port und programmieren Sie noch einmal."},
    {"{0} holds data up to address {1}. Only the chip's 32 pages (up to 0x03FF) were written; the rest was not.",
     "{0} enth\u00e4lt Daten bis Adresse {1}. Geschrieben wurden nur die 32 Seiten des Chips (bis 0x03FF); der "
     "Rest wurde nicht geschrieben."},
    {"The file \"{0}\" cannot be opened: {1}.", "Die Datei \"{0}\" kann nicht ge\u00f6ffnet werden: {1}."},
    {"The file \"{0}\" cannot be opened (the system says: \"{1}\").",
     "Die Datei \"{0}\" kann nicht ge\u00f6ffnet werden (Meldung des Systems: \u201e{1}\u201c)."},
    {"The file \"{0}\" cannot be opened.", "Die Datei \"{0}\" kann nicht ge\u00f6ffnet werden."},
    {"The file \"{0}\" holds no data: no record (type 00) with at least one byte.",
     "Die Datei \"{0}\" enth\u00e4lt keine Daten: kein Datensatz (Typ 00) mit wenigstens einem Byte."},
    {"The file \"{0}\" is no valid HEX file (line {1}): {2}.",
     "Die Datei \"{0}\" ist keine g\u00fcltige HEX-Datei (Zeile {1}): {2}."},
    {"The file \"{0}\" is no valid HEX file.", "Die Datei \"{0}\" ist keine g\u00fcltige HEX-Datei."},
    {"Nothing was programmed.", "Es wurde nichts programmiert."},
    {"Nothing was sent to the chip.", "Es wurde nichts zum Chip gesendet."},
    {"Working directory: ", "Arbeitsverzeichnis: "},
    {"Installed data folder: ", "Installierter Datenordner: "},
    // The upload's checks before anything is sent
    {"The program's first word is {0}, no RJMP (relative jump, 0xCxxx): the reset jump cannot be moved to the "
     "bootloader. Nothing was sent to the chip.",
     "Das erste Wort des Programms ist {0}, kein RJMP (relativer Sprung, 0xCxxx): der Reset-Sprung kann nicht zum "
     "Bootloader verlegt werden. Es wurde nichts zum Chip gesendet."},
    {"The program reaches address {0} and so into the bootloader's area (from {1}: the jump to the program, from "
     "0x300 the bootloader itself). It cannot run like that; nothing was sent to the chip. The program must end "
     "below {1}.",
     "Das Programm reicht bis Adresse {0} und damit in den Bereich des Bootloaders (ab {1}: Sprung zum Programm, ab "
     "0x300 der Bootloader selbst). So kann es nicht laufen; es wurde nichts zum Chip gesendet. Das Programm muss "
     "unter {1} enden."},
    // A port's fault reason from the virtual board
    {"virtual board: unplugged", "virtuelles Board: Adapter abgezogen"},
    {"board state file not saved: ", "Zustandsdatei des Boards nicht gespeichert: "},
    // The board held by another program
    {"{0} ({1}, {2}) is open in another program (the other tool, or a command line on the same board): nothing "
     "was sent to the board. Close the port there or wait until that program ends, then try again.",
     "{0} ({1}, {2}) ist in einem anderen Programm ge\u00f6ffnet (dem anderen Werkzeug oder einer Kommandozeile "
     "am selben Board): es wurde nichts zum Board gesendet. Schlie\u00dfen Sie den Port dort oder warten Sie, bis "
     "das Programm endet, und versuchen Sie es dann noch einmal."},
};

// The system's words for the common error numbers, in German (glibc's own
// where it has them translated).
const std::pair<int, const char*> kGermanReasons[] = {
    {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Die Operation ist nicht erlaubt"},
    {EISDIR, "Ist ein Verzeichnis"},
    {ENOTDIR, "Ist kein Verzeichnis"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {ELOOP, "Zu viele Ebenen aus symbolischen Links"},
    {EROFS, "Dateisystem nur lesbar"},
    {ENOSPC, "Auf dem Ger\u00e4t ist kein Speicherplatz mehr verf\u00fcgbar"},
    {EIO, "Eingabe-/Ausgabefehler"},
    {EBUSY, "Das Ger\u00e4t oder die Ressource ist belegt"},
    {ENODEV, "Kein passendes Ger\u00e4t gefunden"},
    {ENXIO, "Kein solches Ger\u00e4t oder keine solche Adresse"},
    {EFBIG, "Die Datei ist zu gro\u00df"},
    {EEXIST, "Die Datei existiert bereits"},
    {EINVAL, "Das Argument ist ung\u00fcltig"},
};

// Declared ahead because MsgBoth calls it further up than its body stands. The body follows in a
// second unnamed namespace; within one source file these are the same namespace, so this line and
// that body are one function, which other source files cannot see. The two signatures have to stay
// equal, otherwise this would announce a different function that has no body.
std::string FillText(const std::string& text, const std::vector<std::string>& v);

// Asks four variables in a fixed order and stops at the first that is set and not empty. With
// LANGUAGE empty, LC_ALL and LC_MESSAGES unset and LANG=de_DE.UTF-8, the result is "de_DE.UTF-8".
// The value comes back whole, "de:en" included; it is CliGerman that looks only at its start. The
// pointer leads into the environment, so it is meant for use at once and not to be kept across a
// change of these variables.
const char* LanguageSetting()
{
    // LANGUAGE is a list ("de:en"); its first entry decides.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return v;
    // An empty text and not null, because CliGerman passes the result straight to strncmp. It does
    // not begin with "de", so a run with none of the variables set prints English.
    return "";
}

}  // namespace

// Compares just the first two bytes, so "de", "de_DE.UTF-8" and "de:en" all choose German, while
// "en:de" chooses English because its first entry is another language. The comparison is
// case-sensitive: "DE" does not count. Nothing is stored between calls; the environment is read
// anew each time, so a variable changed during the run affects the messages that follow.
bool CliGerman() { return std::strncmp(LanguageSetting(), "de", 2) == 0; }

// Looks up the German text whatever the language setting is; the choice of language belongs to the
// callers. The text has to be passed as it stands in the table, with its marks unfilled: "{0}
// needs a value" is found, "--port needs a value" is not. The result is either a literal of the
// table or the argument itself, so it is valid at least as long as the argument is and must not be
// freed.
const char* GermanMsg(const char* english)
{
    // A plain walk from the first row to the last, comparing contents and not addresses, so a
    // caller may pass a constant, a literal or the c_str() of a string. The table is searched
    // again at each call, a cost that suits messages printed now and then better than an inner
    // loop.
    for (const Entry& e : kTable)
        if (std::strcmp(e.english, english) == 0) return e.german;
    // A text without a row comes back unchanged, so the user still gets the message, in English.
    // It is the caller's own pointer, which matters when that text is a temporary: the result ends
    // with it.
    return english;
}

// For texts without values, or for a phrase that is to be filled into another message. Under an
// English setting the table is not searched at all, so a missing row shows up only when the run is
// German. A text with marks would come out with its marks still in it; those go through MsgFill
// instead.
const char* Msg(const char* english) { return CliGerman() ? GermanMsg(english) : english; }

// The same choice as Msg, but the caller names the language and the environment is not asked.
// MsgFillIn builds on it. A caller that has already settled on a language should stay with this
// family for the whole message, since mixing in Msg could bring in the other language when the
// environment says something else.
const char* MsgIn(bool german, const char* english) { return german ? GermanMsg(english) : english; }

// Compares the texts and not the pointers: a row whose German text equals its English one counts
// as not translated, just like a text without a row. The language setting plays no part, so the
// answer is the same in an English and a German run.
bool HasGermanMsg(const char* english) { return std::strcmp(GermanMsg(english), english) != 0; }

// The values go in exactly as given: they are neither translated nor escaped here. A phrase used
// as a value must therefore be translated first, such as Msg("while erasing") for {0} of "the port
// failed {0}: {1}", and a file name must go through Printable first. Under a German setting "{0}
// needs a value" with "--port" becomes "--port braucht einen Wert".
std::string MsgFill(const char* english, std::initializer_list<std::string> values)
{
    // The language is read once here and passed down, so the lookup and the filling work on the
    // same choice.
    return MsgFillIn(CliGerman(), english, values);
}

// Gives the message in both languages without asking the environment, for a caller that keeps a
// text and picks the language later. The values are pairs as well, so a translated phrase inside
// the message follows the language of the sentence around it. The result is a TwoLanguages itself
// and can in turn be a value of another MsgBoth call, which is how a reason can be nested in a
// longer message.
TwoLanguages MsgBoth(const char* english, std::initializer_list<TwoLanguages> values)
{
    // Two lists in step: entry n of each is value n in its language, so {0} picks the same value
    // for both sentences.
    std::vector<std::string> german, plain;
    for (const TwoLanguages& v : values) {
        // A value that reads the same in both languages, such as a number or an address, must
        // still be present in both halves of its pair; an empty half would leave a gap in that
        // language's sentence.
        german.push_back(v.german);
        plain.push_back(v.english);
    }
    // The braces fill the pair by position, German first. Exchanging the two calls would still
    // compile, both being strings, but would swap the languages. The English text needs no lookup,
    // as it is its own key; a text without a row gives the English sentence twice, the first time
    // with the German values.
    return {FillText(GermanMsg(english), german), FillText(english, plain)};
}

// Turns an errno value into words. In German the table is asked first and the system's text serves
// as the fallback: ENOENT gives "Datei oder Verzeichnis nicht gefunden", while EPIPE, which has no
// row, gives whatever strerror says. The caller must have saved the number right after the failing
// call, since later library calls may change errno.
std::string SystemReason(int code, bool german)
{
    // The condition covers the loop alone. The return after it serves two cases: a run in English
    // and a German run whose number is not in the table.
    if (german)
        for (const auto& [number, text] : kGermanReasons)
            if (number == code) return text;
    // Returned as a std::string, so the words are copied at once; the buffer behind strerror may
    // be overwritten by its next call. Its language follows the program's C locale and not the
    // german argument.
    return std::strerror(code);
}

// For a text that already contains the system's words and no longer carries the error number. It
// looks for the wording strerror gives now for each number in the table and puts the German words
// in its place: "x.hex: Permission denied" becomes "x.hex: Keine Berechtigung" where the system
// uses that English wording. The text is taken by value, so the caller's string is untouched. The
// language setting is not asked here; a caller that prints English must not call it.
std::string GermanSystemWords(std::string text)
{
    for (const auto& [number, german] : kGermanReasons) {
        // Copied into a string because strerror may reuse its buffer, and because its size is
        // needed for the replacement below. It is asked for at run time and not typed in as
        // English text, since the wording differs between systems and locales.
        const std::string system = std::strerror(number);
        // With a German C locale the system may already use these words; then there is nothing to
        // exchange for this number.
        if (system == german) continue;
        // Replaces each place where the words stand, not just the first. The search goes on behind
        // the inserted German text, so that text is not searched again and the loop ends even if
        // it should contain the words looked for. In "x.hex: Permission denied" the hit is at 7
        // and the German text has 18 bytes, so the next search starts at 25. strlen counts bytes,
        // as string positions do, so umlauts of two bytes in UTF-8 do no harm.
        for (std::size_t at = text.find(system); at != std::string::npos;
             at = text.find(system, at + std::strlen(german)))
            text.replace(at, system.size(), german);
    }
    return text;
}

// The lookup has to come before the filling: once a value has replaced {0}, the text would no
// longer equal its key and would stay English. The other fill functions for one language end up
// here, so a change to how a message is put together takes effect in all of them. With an empty
// list of values the text comes back with its marks as they are.
std::string MsgFillIn(bool german, const char* english, std::initializer_list<std::string> values)
{
    // The list is copied into a vector because FillText picks values by index, which an
    // initializer_list does not offer directly, and because MsgBoth hands it vectors that it
    // builds itself.
    return FillText(MsgIn(german, english), std::vector<std::string>(values));
}

// The overload with a language in front; the number of arguments, three against two, tells it
// apart from the one that asks the environment. It gives the same result as MsgFillIn, so either
// name can be used for a message in a known language.
std::string MsgFill(bool german, const char* english, std::initializer_list<std::string> values)
{
    return MsgFillIn(german, english, values);
}

namespace {

// Replaces each mark made of '{', one digit and '}' by the value with that number. "{0} takes no
// value" with the single value "--help" gives "--help takes no value". One digit allows ten
// values, {0} to {9}; "{10}" is ordinary text. A mark without a value stays visible in the output,
// and a value without a mark is dropped silently. A mark that occurs twice is filled twice.
std::string FillText(const std::string& text, const std::vector<std::string>& v)
{
    // One pass: a value that holds "{1}" stays as it is.
    std::string out;
    // i runs over the pattern only. What has been added to out is not looked at again, which is
    // why a file name with braces in it cannot pull in another value.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The order of these tests matters. The length is checked before the two following
        // characters are read, so a '{' near the end of the text does not lead past it; for "{0}"
        // the test is 0 + 2 < 3 and holds. The digit is checked before '0' is subtracted, so the
        // difference lies between 0 and 9 when it is compared with the number of values. With two
        // values {1} is a mark and {2} is not.
        const bool mark = text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' &&
                          text[i + 2] == '}' && static_cast<std::size_t>(text[i + 1] - '0') < v.size();
        // Other characters are copied byte by byte, a single brace included. That keeps UTF-8 text
        // whole: the bytes of a character beyond ASCII are all 0x80 or higher, so none of them can
        // be taken for '{' or a digit.
        if (!mark) {
            out += text[i];
            continue;
        }
        // The digit's distance from '0' is the index: '1' gives 1, the second value. The test
        // above has already made sure that this index exists. An empty value simply removes the
        // mark.
        out += v[static_cast<std::size_t>(text[i + 1] - '0')];
        // Steps over the digit and the brace; the loop's own ++i then takes the last step. For a
        // mark at position 4, i goes to 6 here and the next round starts at 7, right behind the
        // '}'.
        i += 2;
    }
    return out;
}

}  // namespace

// Makes the rows available outside this file, where kTable itself cannot be named. The order is
// that of the table, and no row is left out or merged, so a repeated key would show up as two
// rows. Each call builds a new vector that belongs to the caller; changing it does not affect the
// lookups.
std::vector<MessageRow> MessageTable()
{
    std::vector<MessageRow> rows;
    // Filled by position with the English text first, the opposite order to the pair that MsgBoth
    // returns. Both are plain texts, so a mix-up would not be caught by the compiler.
    for (const Entry& e : kTable) rows.push_back({e.english, e.german});
    return rows;
}
