// The words for each kind of name the file layer refuses to open.
#include "files/file_layer.h"

// Looks the kind up in a table of string literals, so the result stays valid and is never freed.
// NotRegular::No has no row and gives "", as would a new kind until it gets one.
const char* NotRegularWords(NotRegular kind, bool german)
{
    struct Row {
        NotRegular kind;
        const char* english;
        const char* german;
    };
    // The umlauts are written as escapes, so the source stays plain ASCII.
    static constexpr Row kRows[] = {
        {NotRegular::Link, "a link, not a regular file", "ein Link, keine gew\u00f6hnliche Datei"},
        {NotRegular::Folder, "a folder, not a regular file", "ein Ordner, keine gew\u00f6hnliche Datei"},
        {NotRegular::Fifo, "a FIFO, not a regular file", "ein FIFO, keine gew\u00f6hnliche Datei"},
        {NotRegular::Device, "a device, not a regular file", "ein Ger\u00e4t, keine gew\u00f6hnliche Datei"},
        {NotRegular::Other, "not a regular file", "keine gew\u00f6hnliche Datei"},
    };
    for (const Row& row : kRows)
        if (row.kind == kind) return german ? row.german : row.english;
    return "";
}
