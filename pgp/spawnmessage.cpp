#include "pgp/spawnmessage.h"

#include "platform/programtrust.h"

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

std::string untrustedProgramMessage(const ProgramTrust& trust) {
    return "PGP was not run: " + trust.path + " " + trust.reason +
           ", so another user could choose what runs as PGP.";
}
