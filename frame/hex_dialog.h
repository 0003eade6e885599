// The open dialog for a program's HEX file, as both tools use it: the HEX
// filter selected and "*.hex" in the name field at every opening (the user
// may have chosen "Alle Dateien" last time), starting in the folder of the
// file the tool opened last, kept in the tool's settings file
// (tool_settings.h) across starts, else in the installed examples.
#pragma once

#include <QString>

class QFileDialog;

// Once, when the dialog is made: the filters and the first folder.
void SetUpHexDialog(QFileDialog& dialog, const char* tool);
// Before each opening: the HEX filter and "*.hex" again.
void PresetHexDialog(QFileDialog& dialog);
// After the user chose a file: its folder is where the next opening
// starts, also after the next start.
void RememberHexFolder(const char* tool, const QString& file);
// PresetHexDialog, the dialog, RememberHexFolder: the file chosen, or ""
// when the dialog was cancelled.
QString RunHexDialog(QFileDialog& dialog, const char* tool);
