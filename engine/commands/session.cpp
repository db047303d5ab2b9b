#include "engine/commands/session.h"

#include "engine/backend/diagnostics.h"
#include "engine/commands/exitcodes.h"
#include "engine/commands/messages.h"
#include "engine/io/files.h"
#include "engine/io/naming.h"

#include <cstring>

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
    s.say(messages::kCannotRunGpg);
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

std::optional<std::string> readableInput(Session& s, const std::string& path) {
    if (isRegularFile(path))
        return path;
    for (const auto& copy : s.inputCopies)
        if (copy.name == path)
            return copy.path;
    InputCopy copy{std::make_shared<TempDir>(), "", path};
    std::string base = path.substr(path.find_last_of('/') + 1);
    copy.path = copy.dir->file(base.empty() || base == "." || base == ".." ? "input" : base);
    if (!copy.dir->ok() || !saveCopy(path, copy.path)) {
        s.say("\nError: cannot read '" + path + "'.\n");
        return std::nullopt;
    }
    s.inputCopies.push_back(copy);
    return copy.path;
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
