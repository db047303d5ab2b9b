#include "engine/backend/gnupg2/backend.h"

#include "engine/backend/gnupg2/colons.h"
#include "engine/backend/gnupg2/keystore.h"
#include "engine/backend/gnupg2/loopback.h"
#include "engine/backend/gnupg2/trustdb.h"
#include "engine/backend/gpgcalls.h"
#include "engine/io/files.h"

namespace pgpengine {

Gnupg2Backend::Gnupg2Backend(std::string program, const PgpHome& home, std::string gnupgDir,
                             TrustThresholds trust, OutputStyle style, Passphrases& passphrases)
    : program_(std::move(program)), home_(home), gnupgDir_(std::move(gnupgDir)), trust_(trust),
      style_(std::move(style)), passphrases_(passphrases) {}

std::string Gnupg2Backend::ringApart() const {
    // GnuPG 2.2 skips PGP 2.x's keys when it reads a ring and loses them when
    // it rewrites one, so the home's own pubring.pgp is never given to it:
    // it keeps the newer keys on a ring in its home. A ring the user names
    // (PUBRING, or a file on the command line) is its to work on directly.
    if (!home_.publicRingIsTheHomes())
        return "";
    return gnupgDir_ + "/pubring.gpg";
}

Gpg Gnupg2Backend::gpgFor(const Ring& ring) const {
    Ring onDisk = ring;
    if (std::string apart = ringApart(); ring.kind != Ring::File && !apart.empty())
        onDisk.path = apart;
    return Gpg(program_, gnupg2Preamble(gnupgDir_, onDisk, trust_, style_), style_.verbosity > 1);
}

GpgResult Gnupg2Backend::unlocking(const Gpg& gpg, const GpgCall& call) {
    return runUnlocking(gpg, call, passphrases_);
}

namespace {

// The colon listing of a key file's keys, which gpg shows but cannot search.
GpgCall keyFileListCall(const std::string& file, ListMode mode) {
    GpgCall call;
    call.captureOutput = true;
    call.args = {"--with-colons", "--fixed-list-mode"};
    if (mode == ListMode::Fingerprints)
        call.args.push_back("--with-fingerprint");
    if (mode == ListMode::Signatures)
        call.args.push_back("--with-sig-list");
    if (mode == ListMode::CheckedSignatures)
        call.args.push_back("--with-sig-check");
    call.args.insert(call.args.end(), {"--show-keys", "--", file});
    return call;
}

} // namespace

KeyQuery Gnupg2Backend::listKeys(const Ring& ring, const std::string& pattern, ListMode mode) {
    KeyQuery q;
    // A key file is shown, not searched: it is matched here.
    bool filterHere = ring.kind == Ring::File;
    GpgResult r = gpg().run(filterHere ? keyFileListCall(ring.path, mode)
                                       : keyListCall(ring.kind == Ring::Secret, mode, pattern,
                                                     mode == ListMode::Fingerprints));
    if (!listingRan(r, q))
        return q;
    // gpg returns 2 when nothing matches; that is an empty answer here.
    for (auto& k : parseKeyList(r.output))
        if (!filterHere || pattern.empty() || keyMatches(k, pattern))
            q.keys.push_back(std::move(k));
    if (filterHere && r.exitStatus != 0 && q.keys.empty())
        q.ok = false;
    return q;
}

KeyQuery Gnupg2Backend::listKeysOf(const Ring& ring, const std::vector<std::string>& fingerprints,
                                   ListMode mode) {
    if (ring.kind == Ring::File)
        return Backend::listKeysOf(ring, fingerprints, mode); // a key file is shown, not searched
    KeyQuery q;
    GpgResult r = gpg().run(
        keyListCall(ring.kind == Ring::Secret, mode, fingerprints, mode == ListMode::Fingerprints));
    if (!listingRan(r, q))
        return q;
    q.keys = parseKeyList(r.output);
    return q;
}

std::optional<RingToShow> Gnupg2Backend::ringToShow(const Ring& ring) {
    // The ring gpg would list, and nothing else that could change its
    // listing: no options of the user's own for it to read.
    if (ring.kind != Ring::Public || exists(gnupgDir_ + "/gpg.conf") ||
        exists(gnupgDir_ + "/common.conf"))
        return std::nullopt;
    auto disabled = disabledKeys(gnupgDir_ + "/trustdb.gpg");
    if (!disabled)
        return std::nullopt;
    const std::string apart = ringApart();
    return RingToShow{apart.empty() ? ring.path : apart, std::move(*disabled)};
}

std::string Gnupg2Backend::userIdAsListed(const std::string& bytes) const {
    return userIdAsParsed(bytes);
}

GpgResult Gnupg2Backend::encrypt(const EncryptRequest& request) {
    GpgCall call = encryptCall(request);
    return request.signer.empty() ? gpg().run(call) : unlocking(gpg(), call);
}

GpgResult Gnupg2Backend::encryptConventional(const ConventionalRequest& request) {
    GpgCall call = conventionalCall(request);
    call.args.insert(call.args.begin(), {"--yes", "--no-symkey-cache"});
    return gpg().run(call);
}

GpgResult Gnupg2Backend::sign(const SignRequest& request) {
    return unlocking(gpg(), signCall(request));
}

GpgResult Gnupg2Backend::armorLiteral(const std::string& input, const std::string& output,
                                      bool text) {
    return gpg().run(armorLiteralCall(input, output, text));
}

GpgResult Gnupg2Backend::decrypt(const std::string& input, const std::string& output,
                                 bool keepSignature) {
    GpgCall call;
    call.args = {"--yes", "--no-symkey-cache", "-o", output};
    if (keepSignature)
        call.args.push_back("--unwrap");
    call.args.insert(call.args.end(), {"--decrypt", "--", input});
    return unlocking(gpg(), call);
}

GpgResult Gnupg2Backend::verifyDetached(const std::string& signature, const std::string& data) {
    return gpg().run(verifyDetachedCall(signature, data));
}

KeyGeneration Gnupg2Backend::generateKey(const std::string& userId, int bits,
                                         const SecretText& passphrase) {
    KeyGeneration made;
    std::string algo = "rsa" + std::to_string(bits);
    GpgCall primary;
    primary.passphrase = passphrase;
    primary.args = {"--yes", "--quick-gen-key", "--", userId, algo, "cert,sign", "never"};
    made.primary = gpg().run(primary);
    const StatusLine* created = made.primary.log.find("KEY_CREATED");
    if (!made.primary.started || made.primary.exitStatus != 0 || !created ||
        created->args.size() < 2)
        return made;
    made.fingerprint = created->args[1];
    GpgCall sub;
    sub.passphrase = passphrase;
    sub.args = {"--quick-add-key", made.fingerprint, algo, "encr", "never"};
    made.subkey = gpg().run(sub);
    return made;
}

GpgResult Gnupg2Backend::importKeys(const std::string& file, const Ring& ring) {
    return gpgFor(ring).run(importFileCall(file));
}

GpgResult Gnupg2Backend::exportKey(const Ring& ring, const std::string& fingerprint, bool armor) {
    bool secret = ring.kind == Ring::Secret;
    GpgCall call = exportCall(secret, fingerprint, armor);
    return secret ? unlocking(gpg(), call) : gpgFor(ring).run(call);
}

bool Gnupg2Backend::setOwnerTrust(const std::string& fingerprint, OwnerTrust trust) {
    GpgResult r = gpg().run(ownerTrustCall(fingerprint, trust));
    if (!r.started || r.exitStatus != 0)
        return false;
    // Validities follow the new trust only after the trust data is rebuilt.
    return checkTrust();
}

bool Gnupg2Backend::checkTrust() {
    return gpg().run(checkTrustCall()).exitStatus == 0;
}

void Gnupg2Backend::removeBadSignatures(const Ring& ring, const std::string& fingerprint) {
    GpgCall call;
    call.args = {"--edit-key", "--", fingerprint, "clean", "save"};
    gpgFor(ring).run(call);
}

GpgResult Gnupg2Backend::deleteKey(const Ring& ring, const std::string& fingerprint,
                                   bool withSecret) {
    return gpgFor(ring).run(deleteKeyCall(fingerprint, withSecret));
}

GpgResult Gnupg2Backend::deleteSecretKey(const std::string& fingerprint) {
    return gpg().run(deleteSecretKeyCall(fingerprint));
}

GpgResult Gnupg2Backend::editKey(const Gpg& gpg, const std::string& fingerprint,
                                 const std::function<std::string()>& next,
                                 const std::function<bool(const std::string& question)>& answer) {
    return unlocking(
        gpg, editKeyCall(fingerprint, next,
                         [&](const StatusLine& q, const StatusLog&) -> std::optional<SecretText> {
                             if (q.keyword == "GET_BOOL")
                                 return std::string(answer(questionName(q)) ? "y" : "n");
                             return std::nullopt;
                         }));
}

GpgResult Gnupg2Backend::removeUserIds(const Ring& ring, const std::string& fingerprint,
                                       const std::vector<int>& userIds) {
    return editKey(gpgFor(ring), fingerprint, inTurn(userIdRemoval(userIds)),
                   [](const std::string&) { return true; });
}

GpgResult Gnupg2Backend::removeSignatures(const Ring& ring, const KeyInfo& key,
                                          const std::vector<std::vector<bool>>& remove) {
    SignatureRemoval removal(remove);
    return editKey(
        gpgFor(ring), key.fingerprint, [&]() { return removal.nextCommand(); },
        [&](const std::string& question) { return removal.removes(question); });
}

GpgResult Gnupg2Backend::addUserId(const std::string& fingerprint, const std::string& userId) {
    GpgCall add;
    add.args = {"--quick-add-uid", "--", fingerprint, userId};
    return unlocking(gpg(), add);
}

GpgResult Gnupg2Backend::setPrimaryUserId(const std::string& fingerprint,
                                          const std::string& userId) {
    GpgCall primary;
    primary.args = {"--quick-set-primary-uid", "--", fingerprint, userId};
    return unlocking(gpg(), primary);
}

GpgResult Gnupg2Backend::changePassphrase(const std::string& fingerprint, const SecretText& fresh) {
    // gpg --passwd asks for the current pass phrase first (only when the
    // agent keeps the key under one), then the new one for each part of the key.
    GpgCall grips;
    grips.captureOutput = true;
    grips.args = {"--with-colons", "--with-keygrip", "--list-secret-keys", "--", fingerprint};
    bool protectedKey = primaryKeyProtected(gnupgDir_, gpg().run(grips).output);
    int asked = protectedKey ? 0 : 1;
    GpgCall call;
    call.args = {"--passwd", "--", fingerprint};
    call.onPrompt = [&](const StatusLine& q, const StatusLog& log) -> std::optional<SecretText> {
        if (q.keyword != "GET_HIDDEN")
            return std::nullopt;
        return asked++ == 0 ? passphrases_.answer(passphraseRequest(log)) : fresh;
    };
    passphrases_.beginTry(0);
    return gpg().run(call);
}

std::optional<GpgResult> Gnupg2Backend::revoke(const std::string& fingerprint) {
    auto certificate = storedRevocation(gnupgDir_, fingerprint);
    if (!certificate) {
        GpgResult r = unlocking(gpg(), revocationCall(fingerprint));
        if (r.exitStatus != 0 || r.output.empty())
            return std::nullopt;
        certificate = r.output;
    }
    return gpg().run(importTextCall(*certificate));
}

GpgResult Gnupg2Backend::setDisabled(const std::string& fingerprint, bool disabled) {
    return gpg().run(setDisabledCall(fingerprint, disabled));
}

GpgResult Gnupg2Backend::certify(const std::string& signer, const std::string& fingerprint) {
    GpgCall call;
    call.args = {"--yes", "-u", signer, "--quick-sign-key", "--", fingerprint};
    return unlocking(gpg(), call);
}

} // namespace pgpengine
