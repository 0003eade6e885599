#include "serial/port_problem.h"

#include <windows.h>

namespace {
// winerror.h of newer SDKs; mingw's lacks it.
constexpr DWORD kNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE
}  // namespace

PortProblem PortProblemOf(int code)
{
    switch (static_cast<DWORD>(code)) {
    // A COM port is opened exclusively: refused access is another holder.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return PortProblem::InUse;
    // The name is no device now, or the device stopped answering (the
    // USB drivers' words for an adapter pulled out).
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEV_NOT_EXIST:
    case kNoSuchDevice:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_AVAILABLE:
        return PortProblem::Missing;
    default:
        return PortProblem::Other;
    }
}

int InUseCode() { return static_cast<int>(ERROR_SHARING_VIOLATION); }
