// Windows test programs: the stand-ins live in posix_only_win32.h.
#include "tests/support/posix_only_win32.h"
