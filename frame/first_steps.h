// "Hilfe" / "Erste Schritte": the kit's way from a fresh chip to a running
// program, in German, naming the tab and button of each step; and the
// installed examples folder the file dialogs open in the first time.
#pragma once

#include <QString>
#include <optional>

class QFileDialog;

QString FirstStepsText();

// <prefix>/share/korvano/examples beside <prefix>/bin of the running
// program; empty when the program does not run from an installation.
QString InstalledExamplesFolder();
// Tests put another folder in its place ("" for none); nullopt restores.
void SetInstalledExamplesFolder(const std::optional<QString>& folder);
// Opens dialog in the learner's copy of the examples when there is one,
// else in InstalledExamplesFolder(); later openings keep the folder the
// user went to.
void StartInExamples(QFileDialog& dialog);
