// The -k family: dispatch, and the pieces several key commands use.
#include "engine/commands/keys/keys.h"

#include "engine/commands/commands.h"
#include "engine/commands/exitcodes.h"
#include "engine/io/files.h"
#include "engine/io/temporaries.h"

namespace pgpengine {

bool unlocksSecretKey(Session& s, const KeyInfo& key) {
    TempDir work;
    SignRequest request;
    request.input = work.file("nothing");
    request.output = work.file("signature");
    request.signer = key.fingerprint;
    request.form = SignForm::Detached;
    if (!writeFile(request.input, ""))
        return false;
    GpgResult r = s.sideOf(key).sign(request);
    if (!gpgStarted(s, r))
        return false;
    if (signExitCode(r.log, r.exitStatus) == kExitOk)
        return true;
    if (r.log.badPassphrase())
        sayBadPassphrase(s);
    return false;
}

Ring ringOperand(Session& s, size_t index) {
    if (index < s.settings.operands.size())
        return s.home.resolveRing(s.settings.operands[index]);
    return s.home.defaultRing();
}

std::optional<KeyInfo> findOneKey(Session& s, const Ring& ring, const std::string& pattern,
                                  ListMode mode) {
    KeyQuery q = findKeys(s, ring, pattern, mode);
    if (q.keys.empty()) {
        s.say("\nKey matching userid '" + pattern + "' not found in key ring '" + ring.display +
              "'.\n");
        return std::nullopt;
    }
    return q.keys.front();
}

int runKeys(Session& s) {
    char command = s.settings.keyCommand;
    bool needsAnswers = command == 'g' || command == 'e' || command == 'd' ||
                        (command == 'r' && s.settings.removeSignatures);
    if (needsAnswers && s.console.batch()) {
        s.say("\nThis key command asks questions and cannot run in batch mode (+BATCHMODE).\n");
        return kExitBadArguments;
    }
    switch (command) {
    case 'g':
        return runKeyGenerate(s);
    case 'a':
        return runKeyAdd(s);
    case 'x':
        return runKeyExtract(s);
    case 'v':
    case 'V':
        return runKeyView(s);
    case 'c':
        return runKeyCheck(s);
    case 'e':
        return runKeyEdit(s);
    case 'r':
        return s.settings.removeSignatures ? runKeyRemoveSignature(s) : runKeyRemove(s);
    case 'd':
        return runKeyDisable(s);
    case 's':
        return runKeySign(s);
    default:
        s.say(std::string("\nUnknown key command '-k") + (command ? command : ' ') + "'.\n");
        return kExitBadArguments;
    }
}

} // namespace pgpengine
