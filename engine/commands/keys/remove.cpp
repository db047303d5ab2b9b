// -kr (a key or some of its user ids) and -krs (signatures on a key).
#include "engine/backend/diagnostics.h"
#include "engine/commands/exitcodes.h"
#include "engine/commands/messages.h"
#include "engine/commands/keys/keys.h"
#include "engine/io/files.h"

namespace pgpengine {
namespace {

// secring.pgp gives secring.bak, as PGP named the copy it kept.
std::string backupName(const std::string& ring) {
    std::string stem = ring;
    auto dot = stem.rfind('.');
    if (dot != std::string::npos && dot > stem.rfind('/') + 1)
        stem.resize(dot);
    return stem + ".bak";
}

// Before a secret key goes, a copy of it (still under its pass phrase) is
// added to the backup beside the secret ring; false (said) when none could
// be made, and then nothing is removed.
bool backUpSecretKey(Session& s, const KeyInfo& key) {
    s.passphrases.reuseTyped();
    GpgResult r = s.sideOf(key).exportKey(s.home.secretSide(), key.fingerprint, false);
    if (!gpgStarted(s, r))
        return false;
    if (r.exitStatus != 0 || r.output.empty()) {
        if (r.log.badPassphrase())
            sayBadPassphrase(s);
        s.say("\nThe secret key could not be backed up, so it is not removed.\n");
        return false;
    }
    std::string backup = backupName(s.home.secretRing());
    std::string refusal;
    if (!appendPrivateFile(backup, r.output, refusal)) {
        if (refusal.empty())
            s.say("\nCannot write '" + backup + "': the secret key is not removed.\n" +
                  systemErrorSentence(lastWriteError()) + "\n");
        else
            s.say("\n'" + backup + "' is not a private file of yours (" + refusal +
                  "):\nthe secret key is not copied into it, and is not removed.\n");
        return false;
    }
    s.say("\nA copy of the secret key is kept in '" + backup + "';\n\"pgp -ka " + backup +
          " secring.pgp\" brings it back.\n");
    return true;
}

// GnuPG 1.4 removes a PGP 2.x key and then fails on its trust record, which
// it looks up by the key just removed: "Oops: keyid_from_fingerprint: no
// pubkey", exit 2. That failure is only taken for a removal when the key is
// in fact gone from the ring it was removed from.
bool removedDespiteTrustRecord(Session& s, const Ring& ring, const KeyInfo& key,
                               const GpgResult& r) {
    if (key.side != KeySide::Pgp2 || r.errors.find("keyid_from_fingerprint") == std::string::npos)
        return false;
    KeyQuery left = s.pgp2.listKeys(ring, key.fingerprint, ListMode::Keys);
    return left.started && left.keys.empty() && readFile(ringFile(s, ring)).has_value();
}

int deleteKey(Session& s, const Ring& ring, const KeyInfo& key, bool withSecret) {
    GpgResult r = s.sideOf(key).deleteKey(ring, key.fingerprint, withSecret);
    if (!gpgStarted(s, r))
        return kExitGeneric;
    if (r.exitStatus != 0 && !removedDespiteTrustRecord(s, ring, key, r)) {
        reportGpgFailure(s, r);
        return kExitKeyRemove;
    }
    s.say("\nKey removed from key ring.\n");
    return kExitOk;
}

int removeSecretOnly(Session& s, const KeyInfo& key) {
    if (!s.settings.force &&
        !s.console.confirm("\nAre you sure you want this key removed (y/N)? ", false))
        return kExitKeyRemove;
    if (!backUpSecretKey(s, key))
        return kExitKeyRemove;
    GpgResult r = s.sideOf(key).deleteSecretKey(key.fingerprint);
    if (r.exitStatus != 0) {
        reportGpgFailure(s, r);
        return kExitKeyRemove;
    }
    s.say("\nKey removed from secret key ring.\n");
    return kExitOk;
}

int removeUserIds(Session& s, const Ring& ring, const KeyInfo& key, const std::vector<int>& uids) {
    GpgResult r = s.sideOf(key).removeUserIds(ring, key.fingerprint, uids);
    if (r.exitStatus != 0) {
        reportGpgFailure(s, r);
        return kExitKeyRemove;
    }
    s.say("\nUser ID(s) removed from key ring.\n");
    return kExitOk;
}

} // namespace

int runKeyRemove(Session& s) {
    if (s.settings.operands.empty()) {
        s.say(messages::kNoUserId);
        return kExitKeyRemove;
    }
    Ring ring = ringOperand(s, 1);
    s.say("\nRemoving from key ring: '" + ring.display + "', userid \"" + s.settings.operands[0] +
          "\".\n");
    auto key = findOneKey(s, ring, s.settings.operands[0]);
    if (!key)
        return kExitKeyRemove;
    s.say("\n" + describeKey(*key));
    if (ring.kind == Ring::Secret)
        return removeSecretOnly(s, *key);

    if (key->userIds.size() > 1 && !s.console.confirm("\nKey has more than one user ID.\n"
                                                      "Do you want to remove the whole key (y/N)? ",
                                                      false)) {
        std::vector<int> chosen;
        for (size_t i = 0; i < key->userIds.size(); ++i)
            if (s.console.confirm("Remove \"" + key->userIds[i].text + "\" (y/N)? ", false))
                chosen.push_back(static_cast<int>(i) + 1);
        if (chosen.empty())
            return kExitKeyRemove;
        if (chosen.size() == key->userIds.size()) {
            s.say("\nA key needs at least one user ID; remove the whole key instead.\n");
            return kExitKeyRemove;
        }
        return removeUserIds(s, ring, *key, chosen);
    }
    if (key->userIds.size() <= 1 && !s.settings.force &&
        !s.console.confirm("\nAre you sure you want this key removed (y/N)? ", false))
        return kExitKeyRemove;
    bool secret = ring.kind == Ring::Public && haveSecretKey(s, key->fingerprint);
    if (secret) {
        if (!s.console.confirm("\nKey or user ID is also present in secret keyring.\n"
                               "Do you also want to remove it from the secret keyring (y/N)? ",
                               false)) {
            s.say("\nKey not removed: GnuPG keeps the public key of a secret key it holds.\n");
            return kExitKeyRemove;
        }
    }
    if (secret && !backUpSecretKey(s, *key))
        return kExitKeyRemove;
    return deleteKey(s, ring, *key, secret);
}

int runKeyRemoveSignature(Session& s) {
    if (s.settings.operands.empty()) {
        s.say(messages::kNoUserId);
        return kExitSignatureRemove;
    }
    Ring ring = ringOperand(s, 1);
    if (ring.kind == Ring::Secret)
        ring = s.home.defaultRing(); // signatures live on the public ring
    auto key = findOneKey(s, ring, s.settings.operands[0], ListMode::Signatures);
    if (!key)
        return kExitSignatureRemove;
    s.say("\n" + describeKey(*key));

    // Decide first, then let gpg walk the same signatures in the same order.
    std::vector<std::vector<bool>> remove(key->userIds.size());
    int count = 0;
    for (size_t u = 0; u < key->userIds.size(); ++u) {
        const auto& uid = key->userIds[u];
        s.say("\nUser ID: " + uid.text + "\nKey has " + std::to_string(uid.signatures.size()) +
              " signature(s):\n");
        for (const auto& sig : uid.signatures) {
            std::string id =
                sig.keyId.size() > 8 ? sig.keyId.substr(sig.keyId.size() - 8) : sig.keyId;
            s.say("sig       " + id + "             " + sig.userId + "\n");
            bool self = sig.keyId == key->keyId;
            if (self) {
                s.say("(the key's own signature on its user ID is kept)\n");
                remove[u].push_back(false);
                continue;
            }
            bool yes = s.console.confirm("Remove this signature (y/N)? ", false);
            remove[u].push_back(yes);
            count += yes;
        }
    }
    if (count == 0) {
        s.say("\nNo key signatures removed.\n");
        return kExitOk;
    }
    GpgResult r = s.sideOf(*key).removeSignatures(ring, *key, remove);
    if (r.exitStatus != 0) {
        reportGpgFailure(s, r);
        return kExitSignatureRemove;
    }
    s.say("\n" + std::to_string(count) + " key signature(s) removed.\n");
    return kExitOk;
}

} // namespace pgpengine
