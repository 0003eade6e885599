// "Datei" / "Beispiele kopieren…" and "Hilfe" / "Eigene Programme": the
// way from the installed examples to the learner's own C file on the chip.
#pragma once

#include <QString>

class QFileDialog;

// The learner's copy of the examples when it is there, else "".
QString ExamplesCopyIfThere();
// Copies the installed examples into the learner's folder (what is there
// already stays) and points dialog there; the German message that says
// what happened.
QString CopyExamplesForLearner(QFileDialog* dialog);
// The steps in German, naming the copy's folder and the clock rule.
QString OwnProgramsText();
