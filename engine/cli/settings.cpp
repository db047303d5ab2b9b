#include "engine/cli/settings.h"

#include <cstdlib>

namespace pgpengine {
namespace {

// Which command the letters ask for, as PGP 2.x read them.
Action actionOf(const CommandLine& c) {
    if (c.keyMode)
        return Action::Keys;
    if (c.has('e'))
        return Action::Encrypt;
    if (c.has('c'))
        return Action::Conventional;
    if (c.has('s'))
        return Action::Sign;
    bool reading = c.has('p') || c.has('m') || c.has('d') || c.has('b');
    if (c.has('a') && !reading)
        return Action::Convert;
    if (c.has('w') && !reading)
        return Action::Wipe;
    return Action::Decrypt;
}

// PGP_PIPE_WAIT: whole seconds from 0 to an hour; anything else keeps the
// default.
int pipeWaitSeconds(int fallback) {
    const char* given = getenv("PGP_PIPE_WAIT");
    if (!given || !*given)
        return fallback;
    char* end = nullptr;
    long seconds = strtol(given, &end, 10);
    return (*end == '\0' && seconds >= 0 && seconds <= 3600) ? static_cast<int>(seconds) : fallback;
}

} // namespace

bool filterMode(const CommandLine& c, bool standardInputIsTerminal) {
    return c.has('f') || (!c.keyMode && c.operands.empty() && !standardInputIsTerminal);
}

Settings resolveSettings(const CommandLine& c, bool standardInputIsTerminal) {
    Settings s;
    s.filter = filterMode(c, standardInputIsTerminal);
    s.action = actionOf(c);
    s.keyCommand = c.keyCommand;
    s.operands = c.operands;
    s.output = c.output;
    s.userId = c.userId;
    s.myName = c.myName;
    s.sign = c.has('s');
    s.detached = c.has('b');
    s.armor = c.armor();
    s.textMode = c.textMode();
    s.clearSig = c.clearSig;
    s.screenOnly = c.has('m');
    s.senderName = c.has('p');
    s.decryptOnly = c.has('d');
    s.wipe = c.has('w') && !s.filter;
    s.fingerprints = c.keyMode && c.has('c');
    s.removeSignatures = c.keyMode && c.has('s');
    // Filter mode writes standard output, unless -o names a file or the
    // text is for the screen.
    if (s.filter && !s.output && !c.keyMode && !s.screenOnly)
        s.output = "-";
    s.batch = c.batch;
    s.force = c.force;
    s.encryptToSelf = c.encryptToSelf;
    s.armorLines = c.armorLines;
    s.keepBinary = c.keepBinary;
    s.verbose = c.verbose;
    s.trust.completesNeeded = c.completesNeeded;
    s.trust.marginalsNeeded = c.marginalsNeeded;
    s.trust.maxCertDepth = c.certDepth;
    s.style.comment = c.comment;
    s.style.compress = c.compress;
    s.style.verbosity = c.verbose;
    s.pipeWaitSeconds = pipeWaitSeconds(s.pipeWaitSeconds);
    return s;
}

} // namespace pgpengine
