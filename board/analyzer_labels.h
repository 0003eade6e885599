// The logic analyzer's tab as the board window labels it, and the few
// German sentences "Hilfe" gives about it (frame/first_steps.cpp), with
// the panel's button labels quoted as the panel shows them.
#pragma once

namespace label {

inline constexpr char kAnalyzerTab[] = "Logikanalysator";
inline constexpr char kAnalyzerPause[] = "Anhalten";
inline constexpr char kAnalyzerResume[] = "Weiter";
inline constexpr char kAnalyzerVcd[] = "VCD exportieren\u2026";
inline constexpr char kAnalyzerCsv[] = "CSV exportieren\u2026";

inline constexpr char kAnalyzerHelp[] =
    "Virtuelles Board, Registerkarte \"Logikanalysator\": zeigt PB0 bis PB4 und die Versorgung (VCC) "
    "\u00fcber der Zeit des Boards, so wie ein Logikanalysator an den Pins des echten Chips. "
    "\"Anhalten\" h\u00e4lt nur die Anzeige an, der Chip l\u00e4uft weiter; \"+\" und \"\u2212\" "
    "zoomen, der Balken darunter bl\u00e4ttert in der Zeit (gespeichert sind die letzten 60 Sekunden, bei sehr schnellen Signalen weniger). "
    "Ein Linksklick setzt Cursor A, ein Rechtsklick Cursor B: darunter stehen der Abstand \u0394t und "
    "f\u00fcr den angeklickten Kanal Periode, Frequenz und Tastgrad des Pulses unter A. Der Trigger "
    "wartet auf eine steigende oder fallende Flanke eines Kanals: \"einmal\" h\u00e4lt die Anzeige dort "
    "an, \"wiederholt\" zeigt immer die neueste. \"VCD exportieren\u2026\" und \"CSV exportieren\u2026\" "
    "speichern die angezeigte Zeitspanne f\u00fcr ein Programm, das VCD-Dateien liest, oder eine "
    "Tabellenkalkulation.";

}  // namespace label
