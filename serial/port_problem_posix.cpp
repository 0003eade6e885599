/*
 * Sorts errno values from a failed open into the few cases told to the user, and supplies EBUSY as
 * the code for a port already held.
 */
#include "serial/port_problem.h"

#include <cerrno>

PortProblem PortProblemOf(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return PortProblem::NoRights;
    case EBUSY:
        return PortProblem::InUse;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortProblem::Missing;
    default:
        return PortProblem::Other;
    }
}

int InUseCode() { return EBUSY; }
