/*
 * Builds the usage text that korvaisp prints. Two parallel functions hold the whole text, one in
 * English and one in German, and KorvaispHelp picks one of them and appends the shared sections on
 * options and exit codes. Names that also appear elsewhere in the program (button and tab labels,
 * preset texts, known chips) are spliced in from their own tables, so renaming one there changes
 * the help too. The rest is plain text that nothing checks against the code, so a change in an
 * action's behaviour has to be carried into both languages by hand.
 */
#include "ispprog/cli/korvaisp_help.h"

#include "frame/cli_common.h"
#include "frame/cli_messages.h"
#include "frame/labels.h"
#include "ispprog/core/fuse_presets.h"
#include "isp/isp_part.h"

namespace {

using namespace label;

// A window's label as the help names it: in quotes.
std::string Q(const char* label) { return std::string("\"") + label + "\""; }

// The presets as the action fuses takes them: "1,2 MHz", "4,8 MHz", ...
std::string PresetList()
{
    std::string presets;
    // The separator goes in front of an entry once the string has content, so there is no leading
    // or trailing comma. The quotes matter because the texts contain commas themselves: unquoted,
    // "9,6 MHz" would read as two entries. The list is not wrapped: the seven texts of the table
    // make 87 characters, which the callers print on one line behind eight blanks.
    for (const char* p : kFusePresetTexts) presets += std::string(presets.empty() ? "" : ", ") + "\"" + p + "\"";
    return presets;
}

// The English text, in the same order of actions as German(). The exit codes 5 and 6, the flash
// sizes and the sample signature are typed into the words rather than taken from constants, so
// whoever changes one of those values must edit it here and in German().
std::string English()
{
    // Adjacent literals are joined before any + is applied, so the empty literal in front of
    // KnownPartNames() only continues the text above it. The first + therefore joins a literal to
    // a std::string, and everything after it appends to that string. Two bare literals with a +
    // between them would not compile.
    return "Usage: korvaisp ACTION [ARGUMENTS] [--port COMn|DEVICE]\n"
           "Without arguments the window opens.\n"
           "\n"
           "Each action on the chip reads its signature first: the chips known are\n"
           "" + KnownPartNames() + ". Another signature (00 00 00 or FF FF FF: no\n"
           "chip, or none that answers) is refused, nothing erased or written (exit 6).\n"
           "\n"
           "Actions (hold RES at GND for all but list):\n"
           "  program FILE.hex [--no-verify]\n"
           "        the " + Q(kProgram) + " sequence: erase the chip and write FILE.hex page\n"
           "        by page; then enter programming mode again, read the flash back and\n"
           "        compare every byte the file sets (not with --no-verify). A file with\n"
           "        data above the chip's flash is refused before the erase\n"
           "        A C file (blink.c) is built first with avr-gcc for the chip found and\n"
           "        the clock its fuses select (-mmcu, -DF_CPU, -Os); its HEX file is\n"
           "        written beside it. A compiler error writes nothing (exit 5)\n"
           "  erase [--no-verify]\n"
           "        the " + Q(kErase) + " sequence; then check that the flash reads blank\n"
           "  fuses PRESET\n"
           "        the " + Q(kFuseProg) + " sequence with the clock preset PRESET, one of\n"
           "        " + PresetList() + "\n"
           "        (a point may stand for the comma; case and blanks around do not\n"
           "        matter). Any other text is refused before the chip is touched, here\n"
           "        and in the window. The presets are the ATtiny13's;\n"
           "        on an ATtiny25/45/85 a preset sets the same clock (low, high and\n"
           "        extended byte), and one its fuses cannot express is refused\n"
           "  fuses --read\n"
           "        print the fuse low and high bytes (and the extended byte)\n"
           "  read OUT.hex [--force]\n"
           "        save the whole flash (1 KB to 8 KB, as the chip has) as Intel HEX; an\n"
           "        existing file is kept unless --force (the virtual board's state file\n"
           "        and its lock always). A folder, device, pipe or link (/dev/stdout), or\n"
           "        a folder that cannot be written in, is refused before the chip is read\n"
           "  verify FILE.hex\n"
           "        compare the flash with every byte FILE.hex sets\n"
           "  signature\n"
           "        print the three signature bytes and the chip (1E 90 07: ATtiny13)\n"
           "  list FILE.hex\n"
           "        print the hex listing of FILE.hex as the " + std::string(kProgramTab) + " tab shows it;\n"
           "        no port is used\n"
           "  ports\n"
           "        the serial ports found, as the " + std::string(kComMenu) + " menu shows them: number, device,\n"
           "        what it is\n"
           "\n";
}

// The German counterpart of English(). Options, action names and file endings stay as they are
// typed on the command line; just the placeholders are translated, such as DATEI for FILE and
// VORGABE for PRESET.
std::string German()
{
    return "Aufruf: korvaisp AKTION [ARGUMENTE] [--port COMn|GER\u00c4T]\n"
           "Ohne Argumente \u00f6ffnet sich das Fenster.\n"
           "\n"
           "Jede Aktion am Chip liest zuerst seine Signatur. Bekannt sind die Chips\n"
           "" + KnownPartNames() + ".\n"
           "Eine andere Signatur (00 00 00 oder FF FF FF: kein Chip, oder keiner, der\n"
           "antwortet) wird abgewiesen; dann wird nichts gel\u00f6scht oder geschrieben\n"
           "(Exit-Code 6).\n"
           "\n"
           "Aktionen (stecken Sie den Jumper auf RES an GND, au\u00dfer f\u00fcr list):\n"
           "  program DATEI.hex [--no-verify]\n"
           "        die Folge " + Q(kProgram) + ": l\u00f6scht den Chip und schreibt DATEI.hex\n"
           "        Seite f\u00fcr Seite; geht dann wieder in den Programmiermodus, liest den\n"
           "        Flash zur\u00fcck und vergleicht jedes Byte, das die Datei setzt (nicht mit\n"
           "        --no-verify). Eine Datei mit Daten oberhalb des Flash des Chips wird\n"
           "        vor dem L\u00f6schen abgewiesen\n"
           "        Eine C-Datei (blink.c) wird zuerst mit avr-gcc f\u00fcr den gefundenen\n"
           "        Chip und den Takt seiner Fuses \u00fcbersetzt (-mmcu, -DF_CPU, -Os); ihre\n"
           "        HEX-Datei entsteht daneben. Ein Compilerfehler schreibt nichts (Exit-Code 5)\n"
           "  erase [--no-verify]\n"
           "        die Folge " + Q(kErase) + "; pr\u00fcft dann, dass der Flash leer ist\n"
           "  fuses VORGABE\n"
           "        die Folge " + Q(kFuseProg) + " mit der Taktvorgabe VORGABE, einer von\n"
           "        " + PresetList() + "\n"
           "        (ein Punkt darf f\u00fcr das Komma stehen; Gro\u00df- und Kleinschreibung und\n"
           "        Leerzeichen davor und danach z\u00e4hlen nicht). Jeder andere Text wird\n"
           "        abgewiesen, bevor der Chip ber\u00fchrt wird, hier wie im Fenster. Die\n"
           "        Vorgaben sind die des ATtiny13; auf einem ATtiny25/45/85 stellt eine\n"
           "        Vorgabe denselben Takt ein (Low-, High- und Extended-Byte), und eine,\n"
           "        die seine Fuses nicht darstellen k\u00f6nnen, wird abgewiesen\n"
           "  fuses --read\n"
           "        gibt das Low- und das High-Byte der Fuses aus (und das Extended-Byte)\n"
           "  read ZIEL.hex [--force]\n"
           "        speichert den ganzen Flash (1 KB bis 8 KB, je nach Chip) als Intel-HEX;\n"
           "        eine vorhandene Datei bleibt erhalten, au\u00dfer mit --force (die\n"
           "        Zustandsdatei des virtuellen Boards und ihre Sperrdatei immer). Ein\n"
           "        Ordner, Ger\u00e4t, eine Pipe oder ein Link (/dev/stdout) oder ein Ordner\n"
           "        ohne Schreibrecht wird abgewiesen, bevor der Chip gelesen wird\n"
           "  verify DATEI.hex\n"
           "        vergleicht den Flash mit jedem Byte, das DATEI.hex setzt\n"
           "  signature\n"
           "        gibt die drei Signaturbytes und den Chip aus (1E 90 07: ATtiny13)\n"
           "  list DATEI.hex\n"
           "        gibt das Hex-Listing von DATEI.hex aus, wie es der Reiter " + std::string(kProgramTab) + "\n"
           "        zeigt; benutzt keinen Port\n"
           "  ports\n"
           "        die gefundenen seriellen Ports, wie das Men\u00fc " + std::string(kComMenu) + " sie zeigt: Nummer,\n"
           "        Ger\u00e4t, was es ist\n"
           "\n";
}

}  // namespace

// The parentheses are needed: + binds tighter than ?:, so without them the options and exit codes
// would be appended to the English text alone and German users would lose both. Both texts end in
// an empty line, which sets the options apart, and the "\n" does the same for the exit codes.
std::string KorvaispHelp() { return (CliGerman() ? German() : English()) + OptionsHelp() + "\n" + ExitCodeHelp(); }
