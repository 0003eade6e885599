// What both tools' windows and their message boxes carry: the tool's icon
// (its pictures built into the program, package/icons/TOOL-N.png, made with
// the Windows icons by scripts/make-windows-icons) and the version.
#pragma once

#include <QIcon>
#include <QString>

class QWidget;

// "korvaisp" or "korvatest"; an empty icon for any other name.
QIcon ToolIcon(const char* tool);
// The version of the build, "1.0.0".
QString ToolVersion();
// The modal message box of a tool's window: the window's title and the
// tool's icon (the window's own, set from ToolIcon), an OK button.
void ShowToolMessage(QWidget* window, const QString& text);
// The same with "Ja" and "Nein" (the default): true for "Ja".
bool AskToolQuestion(QWidget* window, const QString& text);
