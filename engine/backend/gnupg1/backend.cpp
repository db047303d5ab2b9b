#include "engine/backend/gnupg1/backend.h"

#include "engine/backend/gnupg1/options.h"
#include "engine/backend/gnupg2/colons.h"
#include "engine/backend/gnupg2/loopback.h"
#include "engine/backend/gpgcalls.h"
#include "engine/io/files.h"
#include "engine/io/temporaries.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace pgpengine {
namespace {

// "Name <address>" as gpg1's adduid asks for it, part by part.
void splitUserId(const std::string& userId, std::string& name, std::string& email) {
    size_t open = userId.find('<');
    size_t close = userId.find('>', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) {
        name = userId;
        email.clear();
        return;
    }
    name = userId.substr(0, open);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    email = userId.substr(open + 1, close - open - 1);
}

// Whether a ring file holds anything: gpg1 is not run on none, nor made to
// create one.
bool holdsKeys(const std::string& ring) {
    struct stat st;
    return stat(ring.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::vector<KeyInfo> pgp2KeysOnly(std::vector<KeyInfo> keys) {
    std::vector<KeyInfo> kept;
    for (auto& k : keys)
        if (k.isPgp2()) {
            k.side = KeySide::Pgp2;
            kept.push_back(std::move(k));
        }
    return kept;
}

} // namespace

Gnupg1Backend::Gnupg1Backend(std::string program, std::string dir, std::string publicRing,
                             std::string secretRing, TrustThresholds trust, OutputStyle style,
                             Passphrases& passphrases)
    : program_(std::move(program)), dir_(std::move(dir)), publicRing_(std::move(publicRing)),
      secretRing_(std::move(secretRing)), trust_(trust), style_(std::move(style)),
      passphrases_(passphrases) {}

Gpg Gnupg1Backend::gpg() {
    prepare();
    return Gpg(program_, gnupg1Preamble(dir_, trust_, style_, publicRing_, secretRing_),
               style_.verbosity > 1);
}

Gpg Gnupg1Backend::gpgIn(const std::string& dir) const {
    return Gpg(program_,
               gnupg1Preamble(dir, trust_, style_, dir + "/pubring.gpg", dir + "/secring.gpg"),
               style_.verbosity > 1);
}

void Gnupg1Backend::prepare() {
    if (prepared_)
        return;
    prepared_ = true;
    const bool firstSight = !exists(dir_ + "/trustdb.gpg");
    std::string error;
    if (!prepareGnupg1Home(dir_, error))
        return; // gpg1 then says what is wrong with its home
    if (firstSight && holdsKeys(secretRing_))
        trustOwnKeys();
}

void Gnupg1Backend::bringOverFormerRings() {
    for (const std::string& former : {formerPublicRing(dir_), formerSecretRing(dir_)}) {
        if (!holdsKeys(former))
            continue;
        // PGP 2.x's keys were trusted there already.
        prepared_ = true;
        GpgResult r = gpg().run(importFileCall(former));
        if (r.started && r.exitStatus == 0)
            std::rename(former.c_str(), (former + ".moved").c_str());
    }
}

void Gnupg1Backend::trustOwnKeys() {
    KeyQuery own = listKeys(Ring{Ring::Secret, publicRing_, ""}, "", ListMode::Keys);
    for (const auto& k : own.keys)
        gpg().run(ownerTrustCall(k.fingerprint, OwnerTrust::Ultimate));
    if (!own.keys.empty())
        checkTrust();
}

GpgResult Gnupg1Backend::unlocking(const GpgCall& call) {
    return runUnlocking(gpg(), call, passphrases_);
}

GpgResult Gnupg1Backend::refused(const std::string& why) {
    GpgResult r;
    r.started = true;
    r.exitStatus = 2;
    r.errors = "gpg1: " + why + "\n";
    return r;
}

KeyQuery Gnupg1Backend::listKeys(const Ring& ring, const std::string& pattern, ListMode mode) {
    if (ring.kind == Ring::File) {
        KeyQuery q = listFile(ring.path, mode);
        std::vector<KeyInfo> matching;
        for (auto& k : q.keys)
            if (pattern.empty() || keyMatches(k, pattern))
                matching.push_back(std::move(k));
        q.keys = std::move(matching);
        return q;
    }
    KeyQuery q;
    if (!holdsKeys(ring.kind == Ring::Secret ? secretRing_ : publicRing_))
        return q;
    // 1.4 lists fingerprints, by which keys are named, only when asked.
    GpgResult r = gpg().run(keyListCall(ring.kind == Ring::Secret, mode, pattern, true));
    if (!listingRan(r, q))
        return q;
    q.keys = pgp2KeysOnly(parseKeyList(r.output));
    return q;
}

KeyQuery Gnupg1Backend::listFile(const std::string& path, ListMode mode) {
    KeyQuery q;
    // 1.4 shows only keys on its rings: a throwaway home takes the file in.
    TempDir scratch;
    if (!scratch.ok())
        return q;
    Gpg throwaway = gpgIn(scratch.file("."));
    GpgResult imported = throwaway.run(importFileCall(path));
    if (!imported.started) {
        q.ok = q.started = false;
        q.runError = imported.runError;
        return q;
    }
    const StatusLine* res = imported.log.find("IMPORT_RES");
    bool secret = res && res->args.size() > 9 && std::atoi(res->args[9].c_str()) > 0;
    GpgCall call;
    call.captureOutput = true;
    call.everyKeyValid = true; // the file's keys are listed, not judged
    call.args = {"--with-colons", "--fixed-list-mode", "--with-fingerprint"};
    call.args.push_back(listCommand(secret, mode));
    q.keys = pgp2KeysOnly(parseKeyList(throwaway.run(call).output));
    return q;
}

GpgResult Gnupg1Backend::encrypt(const EncryptRequest& request) {
    Pgp2Message m;
    m.input = request.input;
    m.output = request.output;
    m.signer = request.signer;
    m.recipients = request.recipients;
    m.armor = request.armor;
    m.text = request.text;
    m.eyesOnly = request.eyesOnly;
    return pgp2Message(m);
}

GpgResult Gnupg1Backend::encryptConventional(const ConventionalRequest& request) {
    // PGP 2.x's conventional form: IDEA keyed by the MD5 of the pass phrase.
    GpgCall call = conventionalCall(request);
    auto options = pgp2FormOptions();
    options.insert(options.end(), {"--s2k-mode", "0", "--s2k-digest-algo", "MD5", "--yes"});
    call.args.insert(call.args.begin(), options.begin(), options.end());
    return gpg().run(call);
}

GpgResult Gnupg1Backend::sign(const SignRequest& request) {
    if (request.form == SignForm::Attached) {
        Pgp2Message m;
        m.input = request.input;
        m.output = request.output;
        m.signer = request.signer;
        m.armor = request.armor;
        m.text = request.text;
        return pgp2Message(m);
    }
    GpgCall call = signCall(request);
    auto form = pgp2FormOptions();
    call.args.insert(call.args.begin(), form.begin(), form.end());
    return unlocking(call);
}

GpgResult Gnupg1Backend::armorLiteral(const std::string& input, const std::string& output,
                                      bool text) {
    return gpg().run(armorLiteralCall(input, output, text));
}

GpgResult Gnupg1Backend::decrypt(const std::string& input, const std::string& output,
                                 bool keepSignature) {
    if (keepSignature)
        return refused("removing only the encryption of a PGP 2.x message failed: GnuPG 1.4 "
                       "cannot unwrap");
    GpgCall call;
    call.args = {"--yes", "-o", output, "--decrypt", "--", input};
    GpgResult r = unlocking(call);
    // PGP 2.x's conventional messages carry no check that 1.4 reads: a wrong
    // pass phrase gives garbage, mostly with no literal packet in it, now
    // and then with one whose mode PGP never wrote. That is what GnuPG 2
    // calls a failed decryption.
    const StatusLine* literal = r.log.find("PLAINTEXT");
    bool plausible =
        literal && !literal->args.empty() &&
        (literal->args[0] == "62" || literal->args[0] == "74" || literal->args[0] == "75");
    if (r.log.has("NEED_PASSPHRASE_SYM") && !r.log.has("ENC_TO") && !plausible &&
        !r.log.has("DECRYPTION_FAILED")) {
        StatusLine failed;
        failed.keyword = "DECRYPTION_FAILED";
        r.log.add(failed);
        if (r.exitStatus == 0)
            r.exitStatus = 2;
    }
    return r;
}

GpgResult Gnupg1Backend::verifyDetached(const std::string& signature, const std::string& data) {
    return gpg().run(verifyDetachedCall(signature, data));
}

KeyGeneration Gnupg1Backend::generateKey(const std::string&, int, const SecretText&) {
    // GnuPG 1.4 makes no version-3 keys: PGP 2.x keys are only brought in.
    KeyGeneration none;
    none.primary = refused("key generation failed: GnuPG 1.4 makes no PGP 2.x keys");
    return none;
}

GpgResult Gnupg1Backend::importKeys(const std::string& file, const Ring& ring) {
    std::string error;
    if (!prepareGnupg1Home(dir_, error))
        return refused("import failed: " + error);
    if (ring.kind != Ring::File)
        return gpg().run(importFileCall(file));
    // A ring file of the user's own takes the public keys in PGP 2.x's
    // packet form; secret keys still come to the home's secret ring.
    prepare();
    Gpg onFile(program_, gnupg1Preamble(dir_, trust_, style_, ring.path, secretRing_),
               style_.verbosity > 1);
    return onFile.run(importFileCall(file));
}

GpgResult Gnupg1Backend::exportKey(const Ring& ring, const std::string& fingerprint, bool armor) {
    return gpg().run(exportCall(ring.kind == Ring::Secret, fingerprint, armor));
}

bool Gnupg1Backend::setOwnerTrust(const std::string& fingerprint, OwnerTrust trust) {
    GpgResult r = gpg().run(ownerTrustCall(fingerprint, trust));
    if (!r.started || r.exitStatus != 0)
        return false;
    return checkTrust();
}

bool Gnupg1Backend::checkTrust() {
    if (!holdsKeys(publicRing_))
        return true;
    return gpg().run(checkTrustCall()).exitStatus == 0;
}

void Gnupg1Backend::removeBadSignatures(const Ring&, const std::string& fingerprint) {
    editKey(fingerprint, inTurn({"clean"}), nullptr);
}

GpgResult Gnupg1Backend::deleteKey(const Ring&, const std::string& fingerprint, bool withSecret) {
    return gpg().run(deleteKeyCall(fingerprint, withSecret));
}

GpgResult Gnupg1Backend::deleteSecretKey(const std::string& fingerprint) {
    return gpg().run(deleteSecretKeyCall(fingerprint));
}

GpgResult Gnupg1Backend::editKey(const std::string& fingerprint,
                                 const std::function<std::string()>& next,
                                 const PromptHandler& answer,
                                 const std::vector<std::string>& options) {
    PromptHandler others = answer;
    if (!others)
        others = [](const StatusLine& q, const StatusLog&) -> std::optional<SecretText> {
            if (q.keyword == "GET_BOOL")
                return std::string("y");
            return std::nullopt;
        };
    GpgCall call = editKeyCall(fingerprint, next, others);
    call.args.insert(call.args.begin(), options.begin(), options.end());
    return unlocking(call);
}

GpgResult Gnupg1Backend::removeUserIds(const Ring&, const std::string& fingerprint,
                                       const std::vector<int>& userIds) {
    return editKey(fingerprint, inTurn(userIdRemoval(userIds)), nullptr);
}

GpgResult Gnupg1Backend::removeSignatures(const Ring&, const KeyInfo& key,
                                          const std::vector<std::vector<bool>>& remove) {
    SignatureRemoval removal(remove);
    return editKey(
        key.fingerprint, [&]() { return removal.nextCommand(); },
        [&](const StatusLine& q, const StatusLog&) -> std::optional<SecretText> {
            if (q.keyword != "GET_BOOL")
                return std::nullopt;
            return std::string(removal.removes(questionName(q)) ? "y" : "n");
        });
}

GpgResult Gnupg1Backend::addUserId(const std::string& fingerprint, const std::string& userId) {
    std::string name, email;
    splitUserId(userId, name, email);
    return editKey(fingerprint, inTurn({"adduid"}),
                   [&](const StatusLine& q, const StatusLog&) -> std::optional<SecretText> {
                       std::string asked = questionName(q);
                       if (asked == "keygen.name")
                           return name;
                       if (asked == "keygen.email")
                           return email;
                       if (asked == "keygen.comment")
                           return std::string();
                       if (q.keyword == "GET_BOOL")
                           return std::string("y");
                       return std::nullopt;
                   });
}

GpgResult Gnupg1Backend::setPrimaryUserId(const std::string& fingerprint,
                                          const std::string& userId) {
    KeyQuery q = listKeys(Ring{Ring::Public, "", ""}, fingerprint, ListMode::Keys);
    if (q.keys.empty())
        return refused("setting the primary user ID failed: key not found");
    const auto& uids = q.keys.front().userIds;
    for (size_t i = 0; i < uids.size(); ++i)
        if (uids[i].text == userId)
            return editKey(fingerprint, inTurn({"uid " + std::to_string(i + 1), "primary"}),
                           nullptr);
    return refused("setting the primary user ID failed: user ID not found");
}

GpgResult Gnupg1Backend::changePassphrase(const std::string& fingerprint, const SecretText& fresh) {
    // The new protection as PGP 2.x reads it: IDEA under the plain MD5 of
    // the pass phrase. 1.4 asks for the current one first (for a protected
    // key), then, after NEED_PASSPHRASE_SYM, for the new one; both are
    // answered here, so this is one try.
    GpgCall call;
    call.args = {"--s2k-mode", "0",  "--s2k-cipher-algo", "IDEA", "--s2k-digest-algo", "MD5",
                 "--edit-key", "--", fingerprint};
    int prompts = 0;
    call.onPrompt = [&](const StatusLine& q, const StatusLog& log) -> std::optional<SecretText> {
        if (q.keyword == "GET_LINE" && questionName(q) == "keyedit.prompt") {
            const char* step[] = {"passwd", "save"};
            if (prompts >= 2)
                return std::nullopt;
            return std::string(step[prompts++]);
        }
        if (q.keyword == "GET_BOOL")
            return std::string("y");
        if (q.keyword != "GET_HIDDEN")
            return std::nullopt;
        if (log.has("NEED_PASSPHRASE_SYM"))
            return fresh;
        if (log.has("BAD_PASSPHRASE"))
            return std::nullopt;
        return passphrases_.answer(passphraseRequest(log));
    };
    passphrases_.beginTry(0);
    GpgResult r = gpg().run(call);
    // 1.4 says nothing when the key is saved; GnuPG 2 says SUCCESS, which
    // is what the outcome reads.
    if (r.exitStatus == 0 && r.log.has("NEED_PASSPHRASE_SYM") && !r.log.badPassphrase()) {
        StatusLine saved;
        saved.keyword = "SUCCESS";
        r.log.add(saved);
    }
    return r;
}

std::optional<GpgResult> Gnupg1Backend::revoke(const std::string& fingerprint) {
    GpgResult r = unlocking(revocationCall(fingerprint));
    if (r.exitStatus != 0 || r.output.empty())
        return std::nullopt;
    return gpg().run(importTextCall(r.output));
}

GpgResult Gnupg1Backend::setDisabled(const std::string& fingerprint, bool disabled) {
    return gpg().run(setDisabledCall(fingerprint, disabled));
}

GpgResult Gnupg1Backend::certify(const std::string& signer, const std::string& fingerprint) {
    // A PGP 2.x key certifies as PGP 2.x did: a version-3 signature, MD5.
    return editKey(fingerprint, inTurn({"sign"}),
                   [](const StatusLine& q, const StatusLog&) -> std::optional<SecretText> {
                       if (q.keyword == "GET_BOOL")
                           return std::string("y");
                       if (questionName(q) == "sign_uid.class")
                           return std::string("0");
                       return std::nullopt;
                   },
                   {"-u", signer, "--force-v3-sigs", "--cert-digest-algo", "MD5"});
}

} // namespace pgpengine
