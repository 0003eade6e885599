// German wherever the windows speak: Qt's own dialogs and buttons, the
// file dialogs' filters, and the message for a port the user may not open.
#pragma once

#include <QString>

class QFileDialog;

// Loads Qt's German translations (qtbase_de.qm from Qt's translations
// folder, package qt6-translations-l10n) into the application. Call once
// before the first window; false when they are not installed.
bool InstallGermanTexts();

// "HEX-Dateien (*.hex)" first, then "Alle Dateien (*)".
void UseHexFilters(QFileDialog& dialog);

// After a failed OpenCom of port n (1..9): the German message for a
// device that exists but may not be opened for lack of rights, naming the
// device and both ways to the rights (the package's udev rule for USB
// adapters, the dialout group for any port); empty for every other outcome.
QString PortRightsMessage(int port);

// After a failed OpenCom of port n (1..9): the German message for a port
// another program holds (the system's code says so), naming the port and
// the system's words; empty for every other outcome.
QString PortInUseMessage(int port);

// After a port was opened: what the port tells once (an FTDI adapter whose
// latency timer may not be lowered makes uploads and the terminal slower),
// in German; empty when there is nothing to tell.
QString PortNoteMessage();

// After a failed OpenCom of port n (1..9): the German message for a port
// another program holds (the other tool on the same board); empty otherwise.
QString PortInUseMessage(int port);

// After OpenCom of port n (1..9): what the user is told, if anything: the
// port held by another program, the missing rights, or the opened port's note.
QString PortOpenMessage(int port);
