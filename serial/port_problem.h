// What a failed open of the port means for the learner, told from the OS's
// own code of the failure (OpenError::code, ComLastErrno): errno on Linux,
// GetLastError() on Windows. One file per platform: the numbers of one
// system are never read as the other's (Windows' 5 is no EIO, its 13 no
// EACCES).
#pragma once

enum class PortProblem {
    Other,     // anything else: the system's words tell it
    NoRights,  // the user may not open the device (Linux: the group dialout)
    InUse,     // another program holds the port
    Missing,   // nothing is there (any more): the adapter is unplugged
};

PortProblem PortProblemOf(int code);

// The code a refused open carries when another program holds the port or
// the virtual board: EBUSY; on Windows ERROR_SHARING_VIOLATION. So that
// PortProblemOf tells it on either system.
int InUseCode();
