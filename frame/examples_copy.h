// "Datei" / "Beispiele kopieren...": the installed examples (read-only
// under /usr/share or beside the .exe) copied into the learner's own
// folder, where make and the editor can write. A file already there is the
// learner's and stays as it is.
#pragma once

#include <string>

struct ExamplesCopyResult {
    bool ok = false;
    int copied = 0;      // files copied now
    int kept = 0;        // files already there, left as they were
    std::string error;   // with !ok: the path and the system's words
};

// Copies every regular file and folder below from into to (made when
// missing). Nothing is written through a link: a link at the target, or
// in the installed tree, is left alone.
ExamplesCopyResult CopyExamples(const std::string& from, const std::string& to);
