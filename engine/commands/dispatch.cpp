#include "engine/commands/dispatch.h"

#include "engine/commands/commands.h"
#include "engine/commands/exitcodes.h"
#include "engine/io/files.h"

namespace pgpengine {

namespace {

int runAction(Session& s) {
    switch (s.settings.action) {
    case Action::Keys:
        return runKeys(s);
    case Action::Encrypt:
        return runEncrypt(s);
    case Action::Conventional:
        return runConventional(s);
    case Action::Sign:
        return runSign(s);
    case Action::Convert:
        return runConvert(s);
    case Action::Wipe:
        return runWipe(s);
    case Action::Decrypt:
        break;
    }
    return runDecrypt(s);
}

} // namespace

int runCommand(Session& s) {
    // Of the key commands only -ka reads a file.
    bool readsInput = s.settings.action != Action::Keys || s.settings.keyCommand == 'a';
    if (!s.settings.filter || !readsInput)
        return runAction(s);
    // Standard input streams to gpg: only its start is read ahead, to tell
    // what it holds, unless the command must read it more than once.
    auto why = StreamedInput::Opened::Unreadable;
    int error = 0;
    StreamedInput* in = StreamedInput::open(0, "stdin", why, error);
    if (!in) {
        sayInputNotRead(s, "standard input", why, error);
        return kExitUnknownFile;
    }
    s.standardInput = in->path();
    return runAction(s);
}

} // namespace pgpengine
