// State of the Upload panel beyond its controls; owned by that panel's code.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct UploadState {
    // Answers the file dialog in place of the user when set (tests, a
    // command line): the file name, or none for a cancelled dialog.
    std::function<std::optional<std::string>()> chooseFile;
};
