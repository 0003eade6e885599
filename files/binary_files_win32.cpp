// Linked into every Windows program: files opened through the C run time
// (open, fopen, the streams) are binary unless they ask otherwise, so that
// no CR is put before a LF or taken away from one.
#include <fcntl.h>
#include <stdlib.h>

namespace {

struct BinaryFiles {
    BinaryFiles() { _fmode = _O_BINARY; }
} binaryFiles;

}  // namespace
