#include "engine/commands/session.h"

#include "engine/backend/diagnostics.h"
#include "engine/commands/exitcodes.h"
#include "engine/commands/messages.h"
#include "engine/io/files.h"
#include "engine/io/naming.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pgpengine {

void reportGpgFailure(Session& s, const GpgResult& r) {
    for (const auto& sentence : failureSentences(r.errors))
        s.say(sentence);
    if (gpgEndedBySignal(r))
        s.say("Error: gpg was stopped before it finished (" +
              std::string(strsignal(r.exitStatus - 128)) + ").\n");
}

void reportWriteFailure(Session& s, const std::string& name) {
    s.say(messages::cannotWrite(name) + systemErrorSentence(lastWriteError()) + "\n");
}

void sayBadPassphrase(Session& s) {
    if (!s.passphrases.anyRejected())
        s.say(messages::kBadPassphrase);
}

int withBatchSignatureReason(Session& s, int code) {
    if (s.console.batch() && code == kExitInvalidFile)
        s.say("\nNo good signature was found (batch mode: exit code 1).\n");
    return code;
}

bool gpgStarted(Session& s, const GpgResult& r) {
    if (r.started)
        return true;
    // Only a gpg that is not there calls for installing it: an exec that
    // failed for another reason (a command line too long) says that one.
    if (r.runError == 0 || r.runError == ENOENT)
        s.say(messages::kCannotRunGpg);
    else
        s.say("\nError: cannot run gpg: " + std::string(strerror(r.runError)) + ".\n");
    return false;
}

int signingExitCode(Session& s, const GpgResult& r) {
    if (!gpgStarted(s, r))
        return kExitGeneric;
    int code = signExitCode(r.log, r.exitStatus);
    if (code != kExitOk) {
        if (r.log.badPassphrase())
            sayBadPassphrase(s);
        else
            s.say(messages::kSigningError);
        reportGpgFailure(s, r);
    }
    return code;
}

std::optional<std::string> findInputFile(Session& s, const std::string& name, bool withExtensions) {
    std::optional<std::string> found;
    if (withExtensions)
        found = findInput(name, [](const std::string& p) { return isReadableKind(p); });
    else if (isReadableKind(name))
        found = name;
    if (!found)
        s.say(messages::fileMissing(name));
    return found;
}

std::optional<std::string> commandInputFile(Session& s, bool withExtensions, int& status) {
    if (s.settings.filter)
        return s.standardInput;
    if (s.settings.operands.empty()) {
        s.say("\nNo file name given.\n");
        status = kExitBadArguments;
        return std::nullopt;
    }
    auto found = findInputFile(s, s.settings.operands[0], withExtensions);
    if (!found)
        status = kExitFileNotFound;
    return found;
}

void sayInputNotRead(Session& s, const std::string& name, StreamedInput::Opened why, int error) {
    const std::string limit = std::to_string(StreamedInput::kCopyLimit >> 20) + " MB";
    switch (why) {
    case StreamedInput::Opened::TooLong:
        s.say("\nError: '" + name + "' goes on past " + limit +
              ": it must be read whole before gpg starts, and no more than that is kept.\n");
        return;
    case StreamedInput::Opened::CannotStore:
        s.say("\nError: " + (name == "standard input" ? name : "'" + name + "'") +
              " cannot be kept in the temporary directory (TMPDIR). " + systemErrorSentence(error) +
              "\n");
        return;
    default:
        s.say(name == "standard input" ? "\nError: cannot read standard input.\n"
                                       : "\nError: cannot read '" + name + "'.\n");
    }
}

std::optional<std::string> readableInput(Session& s, const std::string& path) {
    if (isRegularFile(path))
        return path;
    for (const auto& copy : s.inputCopies)
        if (copy.name == path)
            return copy.path;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    auto why = StreamedInput::Opened::Unreadable;
    int error = errno;
    StreamedInput* in = fd >= 0 ? StreamedInput::open(fd, path, why, error) : nullptr;
    if (!in) {
        if (fd >= 0)
            ::close(fd);
        sayInputNotRead(s, path, why, error);
        return std::nullopt;
    }
    s.inputCopies.push_back({in->path(), path});
    return in->path();
}

bool inputStreams(const std::string& path) {
    StreamedInput* in = StreamedInput::find(path);
    return in && !in->ended();
}

bool inputReadWhole(Session& s, const std::string& path) {
    StreamedInput* in = StreamedInput::find(path);
    if (!in || in->ended())
        return true;
    auto why = in->readWhole();
    if (why == StreamedInput::Opened::Ok)
        return true;
    sayInputNotRead(s, s.inputName(path), why, in->error());
    return false;
}

std::optional<std::string> commandInputToRead(Session& s, bool withExtensions, int& status) {
    auto found = commandInputFile(s, withExtensions, status);
    if (!found)
        return std::nullopt;
    auto readable = readableInput(s, *found);
    if (!readable)
        status = kExitUnknownFile;
    return readable;
}

} // namespace pgpengine
