#include "engine/backend/gnupg2/loopback.h"

namespace pgpengine {

PassphraseRequest passphraseRequest(const StatusLog& soFar) {
    PassphraseRequest request;
    for (const auto& l : soFar.lines()) {
        if (l.keyword == "NEED_PASSPHRASE_SYM")
            request.conventional = true;
        else if (l.keyword == "NEED_PASSPHRASE")
            request.conventional = false;
        else if (l.keyword == "USERID_HINT" && l.rest.size() > 17)
            request.userId = l.rest.substr(17);
    }
    return request;
}

namespace {

// GnuPG 1.4 asks again by itself after a wrong pass phrase (for a key, or
// when a wrong conventional one gave garbage that looked like more
// encrypted data); a try here is one run, so the second question is left
// unanswered and the run ends.
bool askedAgainAfterWrongOne(const StatusLog& log) {
    if (log.all("NEED_PASSPHRASE_SYM").size() > 1)
        return true;
    const StatusLine* need = nullptr;
    for (const auto& l : log.lines())
        if (l.keyword == "NEED_PASSPHRASE")
            need = &l;
    if (!need || need->args.empty())
        return false;
    for (const auto* bad : log.all("BAD_PASSPHRASE"))
        if (!bad->args.empty() && bad->args[0] == need->args[0])
            return true;
    return false;
}

} // namespace

GpgResult runUnlocking(const Gpg& gpg, GpgCall call, Passphrases& passphrases) {
    GpgResult r;
    int tries = passphrases.maxTries();
    for (int n = 0; n < tries; ++n) {
        passphrases.beginTry(n);
        bool asked = false;
        PromptHandler outer = call.onPrompt;
        GpgCall attempt = call;
        attempt.onPrompt = [&](const StatusLine& q,
                               const StatusLog& log) -> std::optional<SecretText> {
            if (q.keyword == "GET_HIDDEN" && !q.args.empty() && q.args[0] == "passphrase.enter") {
                if (askedAgainAfterWrongOne(log))
                    return std::nullopt;
                asked = true;
                return passphrases.answer(passphraseRequest(log));
            }
            return outer ? outer(q, log) : std::nullopt;
        };
        r = gpg.run(attempt);
        bool badSymmetric = r.log.has("NEED_PASSPHRASE_SYM") && r.log.has("DECRYPTION_FAILED");
        if (!asked || !(r.log.badPassphrase() || badSymmetric) || inputHandedOver(call))
            return r;
        passphrases.rejected();
    }
    return r;
}

} // namespace pgpengine
