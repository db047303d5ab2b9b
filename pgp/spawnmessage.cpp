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

namespace {
bool openToOthers(const std::string& reason) {
    return reason == "is writable by others" || reason == "is writable by its group";
}
} // namespace

// The way out goes with the reason: what is the user's own but open to
// others can be closed; what another user owns can only be avoided.
std::string untrustedProgramMessage(const ProgramTrust& trust) {
    const std::string wayOut =
        openToOthers(trust.reason)
            ? " If it is yours alone, chmod go-w " + trust.path + " closes it."
            : " Name a PGP program of your own in Options, Shell Parameters.";
    return "PGP was not run: " + trust.path + " " + trust.reason +
           ", so another user could choose what runs as PGP." + wayOut;
}
