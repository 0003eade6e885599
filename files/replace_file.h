// Replacing a file whole: the text goes to a new file beside it (created
// exclusively, so a planted link is never followed), is flushed to the disk,
// and only then takes the name. A failure leaves the old file as it was and
// no temporary file behind. Used for the files the tools and the virtual
// board write: the board's state file and korvaisp's read-out.
#pragma once

#include <string>

enum class FileReplace {
    Always,      // an existing file is replaced
    NeverExisting,  // fails with EEXIST when the name exists, also when it appeared meanwhile
};

// False with error ("PATH: reason") set; errnoOut (if given) the OS's code.
bool ReplaceFile(const std::string& path, const std::string& text, FileReplace mode, std::string& error,
                 int* errnoOut = nullptr);
