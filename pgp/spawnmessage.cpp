#include "pgp/spawnmessage.h"

#include <cerrno>

const char* spawnFailureMessage(int error) {
    switch (error) {
    case ENOENT:
        return "No Such File Or Directory";
    case ENOMEM:
        return "Out of Memory";
    case EINVAL:
        return "Invalid Arg";
    case E2BIG:
        return "Arg List Too Long";
    case ENOEXEC:
        return "Error In Execution";
    default:
        return "PGP Terminated Abnormally";
    }
}
