/*
 * Answers false for every rate and leaves the speed output untouched.
 */
#include "tests/support/posix_only_win32.h"

bool PosixSpeedFor(long, unsigned&) { return false; }
