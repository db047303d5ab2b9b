#include "engine/session.h"

#include "engine/exitcodes.h"

namespace pgpengine {

GpgResult runUnlocking(Session& s, const Gpg& gpg, GpgCall call) {
    GpgResult r;
    int tries = s.passphrases.maxTries();
    for (int n = 0; n < tries; ++n) {
        s.passphrases.beginTry(n);
        bool asked = false;
        PromptHandler outer = call.onPrompt;
        GpgCall attempt = call;
        attempt.onPrompt = [&](const StatusLine& q,
                               const StatusLog& log) -> std::optional<std::string> {
            if (q.keyword == "GET_HIDDEN" && !q.args.empty() && q.args[0] == "passphrase.enter") {
                asked = true;
                return s.passphrases.answer(log);
            }
            return outer ? outer(q, log) : std::nullopt;
        };
        r = gpg.run(attempt);
        bool badSymmetric = r.log.has("NEED_PASSPHRASE_SYM") && r.log.has("DECRYPTION_FAILED");
        if (!asked || !(r.log.badPassphrase() || badSymmetric))
            return r;
        s.say("\nError: Bad pass phrase.\n");
    }
    return r;
}

void reportGpgFailure(Session& s, const GpgResult& r) {
    std::string text;
    size_t start = 0;
    // Only gpg's error lines: its notes about trust would only confuse here.
    while (start < r.errors.size()) {
        size_t nl = r.errors.find('\n', start);
        std::string line =
            r.errors.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? r.errors.size() : nl + 1;
        if (line.find("failed") != std::string::npos || line.find("rror") != std::string::npos ||
            line.find("not found") != std::string::npos ||
            line.find("invalid") != std::string::npos)
            text += "GnuPG: " + line + "\n";
    }
    if (!text.empty())
        s.say(text);
}

bool gpgStarted(Session& s, const GpgResult& r) {
    if (r.started)
        return true;
    s.say("\nError: cannot run gpg. GnuPG (the Debian package gnupg) must be installed and its "
          "program gpg reachable through PATH.\n");
    return false;
}

} // namespace pgpengine
