#include "engine/commands/plaintext.h"

#include "engine/commands/messages.h"
#include "engine/commands/output.h"
#include "engine/io/files.h"
#include "engine/io/naming.h"
#include "engine/io/pager.h"
#include "engine/io/temporaries.h"
#include "engine/io/wipe.h"

#include <algorithm>

namespace pgpengine {

namespace {

// "For your eyes only" data: shown on the terminal, never saved.
int showEyesOnly(Session& s, Plain& p) {
    if (s.console.batch() || !s.console.outputIsTerminal()) {
        s.say("\nThis message is marked \"For your eyes only\"; it can only be shown on a\n"
              "terminal, and was not displayed or saved.\n");
        wipeFile(p.temp);
        discardTemp(p.temp);
        return kExitInvalidFile;
    }
    if (s.console.confirm("\nThis message is marked \"For your eyes only\".  Display now (Y/n)? ",
                          true)) {
        showPaged(p.temp);
        s.console.confirm("\nPress Enter to clear the screen. ", true);
        s.say("\033[H\033[2J");
    }
    wipeFile(p.temp);
    discardTemp(p.temp);
    return p.code;
}

// A name that reaches neither the input nor what an earlier block of this
// run wrote: the blocks of a saved mail that carry one name each get a file
// of their own (NAME, NAME.2 ...), and the input stays as it is.
std::string unusedInThisRun(const Session& s, const std::string& name) {
    auto taken = [&](const std::string& candidate) {
        auto id = fileId(candidate);
        for (const auto& used : s.namesTaken)
            if (used == candidate || (id && fileId(used) == id))
                return true;
        return false;
    };
    if (name == "-" || !taken(name))
        return name;
    for (int n = 2;; ++n)
        if (std::string next = name + "." + std::to_string(n); !taken(next))
            return next;
}

// -p: the sender's name, reduced to a plain name that is not hidden; empty
// when there is none to use.
std::string senderFileName(const Session& s, const Plain& p) {
    std::string sender = safeBaseName(p.embedded);
    return s.settings.senderName && sender != "_CONSOLE" ? sender : "";
}

// Says so when -p found a name it will not use (a hidden one, or nothing
// but a path); a name with control characters is not repeated.
void noteRefusedSenderName(Session& s, const Plain& p) {
    if (!s.settings.senderName || s.settings.output || p.embedded.empty() ||
        !senderFileName(s, p).empty())
        return;
    bool printable = std::all_of(p.embedded.begin(), p.embedded.end(),
                                 [](unsigned char c) { return c >= 0x20 && c != 0x7f; });
    s.say("\nThe file name the sender gave" + (printable ? ", '" + p.embedded + "'," : "") +
          " is not used: it is hidden or is no plain file name.\n");
}

} // namespace

// -m: the plaintext on the screen, then the offer to keep it, under the name
// the sender gave it when there is one.
int showAndOfferSave(Session& s, Plain& p, const std::string& fallbackName) {
    s.say(messages::kPlaintextFollows);
    showPaged(p.temp);
    std::string sender = safeBaseName(p.embedded);
    bool senderNamed = !sender.empty() && sender != "_CONSOLE" && !s.settings.output;
    std::string defaultName = senderNamed ? sender : fallbackName;
    if (!s.console.batch() && s.console.confirm("\nSave this file permanently (y/N)? ", false)) {
        auto name = s.console.ask("Enter filename to save file as: [" + defaultName + "]: ");
        bool typed = name && !name->empty();
        std::string chosen = typed ? *name : defaultName;
        // The sender's name never replaces a file without asking.
        auto out = confirmOutput(s, chosen, senderNamed && !typed);
        if (out && deliver(s, p.temp, *out)) {
            s.note("\n" + std::string(messages::kPlaintextFile) + *out + "\n");
            return p.code;
        }
        if (out) {
            reportWriteFailure(s, *out);
            return kExitUnknownFile;
        }
    }
    discardTemp(p.temp);
    return p.code;
}

std::string chooseName(Session& s, const InputFile& in, const Plain& p) {
    if (s.settings.output)
        return *s.settings.output;
    std::string sender = senderFileName(s, p);
    return unusedInThisRun(s, sender.empty() ? plaintextName(s.inputName(in.name)) : sender);
}

bool nameFromSender(Session& s, const InputFile&, const Plain& p) {
    return !s.settings.output && !senderFileName(s, p).empty();
}

// Puts the plaintext where it belongs (file, stdout or screen).
int placePlaintext(Session& s, const InputFile& in, Plain& p, std::string* placed) {
    if (p.eyesOnly)
        return showEyesOnly(s, p);
    noteRefusedSenderName(s, p);
    std::string name = chooseName(s, in, p);
    if (s.settings.screenOnly)
        return showAndOfferSave(s, p, name);
    OutputFile out(s);
    out.adopt(p.temp);
    if (!out.choose(name, nameFromSender(s, in, p)))
        return kExitGeneric;
    if (!out.publish())
        return kExitUnknownFile;
    out.announce(messages::kPlaintextFile);
    s.namesTaken.push_back(out.name());
    if (placed)
        *placed = out.name();
    return p.code;
}

} // namespace pgpengine
