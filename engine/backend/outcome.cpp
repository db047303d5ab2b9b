#include "engine/backend/outcome.h"

#include <cstdlib>

namespace pgpengine {

SignatureVerdict signatureVerdict(const StatusLog& log) {
    bool good = false, bad = false, noKey = false, malformed = false;
    for (const auto& l : log.lines()) {
        if (l.keyword == "GOODSIG")
            good = true;
        else if (l.keyword == "BADSIG")
            bad = true;
        else if (l.keyword == "ERRSIG") {
            // ERRSIG <keyid> <algo> <hash> <class> <time> <rc>; rc 9 = no public key
            if (l.args.size() >= 6 && l.args[5] == "9")
                noKey = true;
            else
                malformed = true;
        } else if (l.keyword == "NO_PUBKEY")
            noKey = true;
    }
    if (bad)
        return SignatureVerdict::Bad;
    if (malformed)
        return SignatureVerdict::Malformed;
    if (noKey)
        return SignatureVerdict::NoPublicKey;
    return good ? SignatureVerdict::Good : SignatureVerdict::None;
}

namespace {

bool wasSymmetric(const StatusLog& log) {
    return log.has("NEED_PASSPHRASE_SYM") || (log.has("BEGIN_DECRYPTION") && !log.has("ENC_TO"));
}

// The decryption failed: tell a missing key or pass phrase from damage.
ReadFailure decryptionFailure(const StatusLog& log) {
    if (wasSymmetric(log) && !log.has("ENC_TO"))
        return ReadFailure::ConventionalPassphrase;
    if (log.badPassphrase())
        return ReadFailure::SecretKey;
    if (log.has("ENC_TO")) {
        // With the secret key at hand and unlocked, a failure means damage
        // (or a message cut off before its data).
        if (log.has("DECRYPTION_KEY"))
            return ReadFailure::Unreadable;
        return ReadFailure::SecretKey;
    }
    return ReadFailure::Unreadable;
}

std::string userOf(const StatusLine& l) {
    return l.rest.size() > 17 ? l.rest.substr(17) : "";
}

int count(const StatusLog& log, size_t field) {
    const StatusLine* res = log.find("IMPORT_RES");
    if (!res || res->args.size() <= field)
        return 0;
    return std::atoi(res->args[field].c_str());
}

// A failed sign-and-encrypt that stopped at the secret key: no pass phrase,
// a wrong one, or none typed. GnuPG names the step "sign-encrypt" for both
// halves, so the error code tells which half failed.
bool failedForSigning(const StatusLine& l) {
    if (l.args.size() < 2 || l.args[0] != "sign-encrypt")
        return false;
    const unsigned long code = std::strtoul(l.args[1].c_str(), nullptr, 10) & 0xffff;
    const unsigned long kBadPassphrase = 11, kNoSecretKey = 17, kCanceled = 99,
                        kNoPassphrase = 177;
    return code == kBadPassphrase || code == kNoSecretKey || code == kCanceled ||
           code == kNoPassphrase;
}

} // namespace

namespace {

// gpg's exit codes are 0, 1 and 2; a signal is given as 128 and more.
bool endedBySignal(int gpgStatus) {
    return gpgStatus >= 128;
}

} // namespace

ReadOutcome readOutcome(const StatusLog& log, int gpgStatus) {
    ReadOutcome o;
    bool began = log.has("BEGIN_DECRYPTION");
    bool needed = log.has("ENC_TO") || log.has("NEED_PASSPHRASE_SYM");
    if (endedBySignal(gpgStatus)) {
        o.failure = ReadFailure::Unreadable; // whatever it had got to, it did not finish
        return o;
    }
    if (log.has("DECRYPTION_FAILED") || (began && !log.has("DECRYPTION_OKAY")) ||
        (needed && !began && gpgStatus != 0)) {
        o.failure = decryptionFailure(log);
        return o;
    }
    o.signature = signatureVerdict(log);
    // A failure that no signature accounts for is a failure, even after the
    // plaintext began: gpg could not read the rest, or not write it.
    if (log.has("NODATA") || (gpgStatus != 0 && o.signature == SignatureVerdict::None))
        o.failure = ReadFailure::Unreadable;
    return o;
}

SignatureVerdict verifyOutcome(const StatusLog& log, int gpgStatus) {
    SignatureVerdict v = signatureVerdict(log);
    if (v == SignatureVerdict::None && gpgStatus != 0)
        return SignatureVerdict::Malformed;
    return v;
}

WriteFailure encryptOutcome(const StatusLog& log, int gpgStatus, bool signing) {
    if (gpgStatus == 0 && !log.has("FAILURE"))
        return WriteFailure::None;
    if (log.has("INV_RECP") || log.has("NO_RECP"))
        return WriteFailure::Encryption;
    if (signing && (log.badPassphrase() || log.has("INV_SGNR") || log.has("NO_SGNR")))
        return WriteFailure::Signing;
    for (const auto* l : log.all("FAILURE"))
        if (signing && !l->args.empty() && (l->args[0] == "sign" || failedForSigning(*l)))
            return WriteFailure::Signing;
    return WriteFailure::Encryption;
}

bool signSucceeded(const StatusLog& log, int gpgStatus) {
    return gpgStatus == 0 && !log.has("FAILURE");
}

std::string embeddedFileName(const StatusLog& log) {
    const StatusLine* lit = log.find("PLAINTEXT");
    return lit && lit->args.size() >= 3 ? percentDecode(lit->args[2]) : "";
}

std::vector<SignatureNote> signatureNotes(const StatusLog& log) {
    long made = -1;
    if (const StatusLine* v = log.find("VALIDSIG"); v && v->args.size() >= 3)
        made = std::atol(v->args[2].c_str());
    std::vector<SignatureNote> notes;
    for (const auto& l : log.lines()) {
        SignatureNote n;
        if (l.keyword == "GOODSIG") {
            n.kind = SignatureNote::Good;
            n.userId = userOf(l);
            n.made = made;
        } else if (l.keyword == "BADSIG") {
            n.kind = SignatureNote::Bad;
            n.userId = userOf(l);
        } else if (l.keyword == "ERRSIG" && l.args.size() >= 6 && l.args[5] == "9") {
            n.kind = SignatureNote::MissingKey;
            n.keyId = l.args[0];
        } else if (l.keyword == "ERRSIG") {
            n.kind = SignatureNote::Unchecked;
        } else if (l.keyword == "TRUST_UNDEFINED" || l.keyword == "TRUST_NEVER") {
            n.kind = SignatureNote::Uncertified;
        } else {
            continue;
        }
        notes.push_back(n);
    }
    return notes;
}

ImportOutcome importOutcome(const StatusLog& log) {
    ImportOutcome o;
    for (const auto* imp : log.all("IMPORTED"))
        o.newUserIds.push_back(imp->rest.size() > 17 ? imp->rest.substr(17) : imp->rest);
    // IMPORT_RES fields: count, no_user_id, imported, imported_rsa, unchanged,
    // n_uids, n_subk, n_sigs, n_revoc, sec_read, sec_imported, sec_dups, ...,
    // and in field 14 the keys skipped as of the old format.
    o.considered = count(log, 0);
    o.skippedV3 = count(log, 14);
    o.newKeys = count(log, 2);
    o.newUids = count(log, 5);
    o.newSignatures = count(log, 7);
    o.newRevocations = count(log, 8);
    o.newSecretKeys = count(log, 10);
    // IMPORT_OK flags: 1 new key, 16 a secret key.
    for (const auto* ok : log.all("IMPORT_OK")) {
        if (ok->args.size() < 2)
            continue;
        int flags = std::atoi(ok->args[0].c_str());
        if (flags & 1)
            o.addedKeys.push_back(ok->args[1]);
        if (flags & 16)
            o.secretKeys.push_back(ok->args[1]);
    }
    return o;
}

bool passphraseChanged(const StatusLog& log, int gpgStatus) {
    return gpgStatus == 0 && log.has("SUCCESS") && !log.badPassphrase();
}

} // namespace pgpengine
