// What a GnuPG backend does for the commands. The commands ask in PGP's terms
// (files, rings, fingerprints, pass phrases); a backend turns each request
// into its own gpg's options and questions, and hands back what gpg said.
// What the status lines mean is read by backend/outcome.h.
#pragma once

#include "engine/backend/process.h"
#include "engine/io/home.h"
#include "engine/keys/keyinfo.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pgpengine {

// PGP's web of trust: how many complete and marginal introducers make a key
// valid, and how long a chain may be.
struct TrustThresholds {
    int completesNeeded = 1;
    int marginalsNeeded = 2;
    int maxCertDepth = 4;
};

// How gpg's output looks and how much it says.
struct OutputStyle {
    std::string comment;  // a "Comment:" line in armour; empty for none
    bool compress = true; // compress what is encrypted or signed
    int verbosity = 1;    // 0 quiet; 2 GnuPG's own messages shown as well
};

enum class ListMode { Keys, Signatures, CheckedSignatures, Fingerprints };

struct KeyQuery {
    std::vector<KeyInfo> keys;
    bool ok = true;      // gpg ran and could read the ring
    bool started = true; // false: gpg could not be run at all
    int runError = 0;    // then why, as GpgResult::runError
};

// Encrypting `input` for `recipients` (fingerprints) into `output`, signed
// by `signer` when one is given.
struct EncryptRequest {
    std::string input;
    std::string output;
    std::vector<std::string> recipients;
    std::string signer; // fingerprint; empty: not signed
    bool armor = false;
    bool text = false;
    bool eyesOnly = false;
};

// Encrypting with a pass phrase only.
struct ConventionalRequest {
    std::string input;
    std::string output;
    SecretText passphrase;
    bool armor = false;
    bool text = false;
    bool eyesOnly = false;
};

enum class SignForm { Attached, Clear, Detached };

struct SignRequest {
    std::string input;
    std::string output;
    std::string signer; // fingerprint
    SignForm form = SignForm::Attached;
    bool armor = false;
    bool text = false;
};

// A new key pair: the primary key (sign and certify) and its encryption part.
struct KeyGeneration {
    GpgResult primary;
    GpgResult subkey;        // run only when the primary key was made
    std::string fingerprint; // of the primary key; empty when it was not made
};

struct RingToShow {
    std::string file;
    std::set<std::string> disabled; // fingerprints, 40 hex digits, upper case
};

enum class OwnerTrust { Unknown, None, Marginal, Full, Ultimate };

class Backend {
public:
    virtual ~Backend() = default;

    // Keys on `ring` matching `pattern` (PGP's matching; all keys when
    // empty), in ring order.
    virtual KeyQuery listKeys(const Ring& ring, const std::string& pattern, ListMode mode) = 0;
    // The keys of `ring` with these fingerprints (40 hex digits), each as
    // listKeys lists it, in ring order; here one listing each, where a
    // backend may find them all at once.
    virtual KeyQuery listKeysOf(const Ring& ring, const std::vector<std::string>& fingerprints,
                                ListMode mode) {
        KeyQuery all;
        for (const std::string& fingerprint : fingerprints) {
            KeyQuery one = listKeys(ring, fingerprint, mode);
            if (!one.started || !one.ok)
                return one;
            for (KeyInfo& k : one.keys)
                all.keys.push_back(std::move(k));
        }
        return all;
    }
    // Where a listing of all keys of `ring` shows the keys as the ring's
    // own packets hold them: the file listKeys would read, and the
    // fingerprints of the keys the backend's trust store marks disabled.
    // nullopt where the backend cannot be sure its listing shows nothing
    // else (options of the user's own for it to read).
    virtual std::optional<RingToShow> ringToShow(const Ring& ring) {
        (void)ring;
        return std::nullopt;
    }
    // The text listKeys gives for a user ID of these bytes.
    virtual std::string userIdAsListed(const std::string& bytes) const { return bytes; }

    // Data. Calls that need a secret key ask for its pass phrase themselves.
    virtual GpgResult encrypt(const EncryptRequest& request) = 0;
    virtual GpgResult encryptConventional(const ConventionalRequest& request) = 0;
    virtual GpgResult sign(const SignRequest& request) = 0;
    // `input` as a literal packet in armour, as PGP's -a made plain files.
    virtual GpgResult armorLiteral(const std::string& input, const std::string& output,
                                   bool text) = 0;
    // Decrypts and checks signatures; `keepSignature` removes the encryption
    // only, leaving a signed message.
    virtual GpgResult decrypt(const std::string& input, const std::string& output,
                              bool keepSignature) = 0;
    virtual GpgResult verifyDetached(const std::string& signature, const std::string& data) = 0;

    // Keys.
    virtual KeyGeneration generateKey(const std::string& userId, int bits,
                                      const SecretText& passphrase) = 0;
    virtual GpgResult importKeys(const std::string& file, const Ring& ring) = 0;
    // The key in OpenPGP's form, in the result's output; the secret key
    // from the Secret ring.
    virtual GpgResult exportKey(const Ring& ring, const std::string& fingerprint, bool armor) = 0;
    virtual bool setOwnerTrust(const std::string& fingerprint, OwnerTrust trust) = 0;
    // Recomputes validities from the owner trusts.
    virtual bool checkTrust() = 0;
    virtual void removeBadSignatures(const Ring& ring, const std::string& fingerprint) = 0;
    virtual GpgResult deleteKey(const Ring& ring, const std::string& fingerprint,
                                bool withSecret) = 0;
    virtual GpgResult deleteSecretKey(const std::string& fingerprint) = 0;
    // `userIds` counts from 1, in the key's order.
    virtual GpgResult removeUserIds(const Ring& ring, const std::string& fingerprint,
                                    const std::vector<int>& userIds) = 0;
    // `remove[u][n]`: whether the n-th signature on the u-th user id goes,
    // in the order listKeys gave them.
    virtual GpgResult removeSignatures(const Ring& ring, const KeyInfo& key,
                                       const std::vector<std::vector<bool>>& remove) = 0;
    virtual GpgResult addUserId(const std::string& fingerprint, const std::string& userId) = 0;
    virtual GpgResult setPrimaryUserId(const std::string& fingerprint,
                                       const std::string& userId) = 0;
    // Asks for the current pass phrase when the key has one.
    virtual GpgResult changePassphrase(const std::string& fingerprint, const SecretText& fresh) = 0;
    // Brings in the key's compromise certificate; nullopt when none could be made.
    virtual std::optional<GpgResult> revoke(const std::string& fingerprint) = 0;
    virtual GpgResult setDisabled(const std::string& fingerprint, bool disabled) = 0;
    virtual GpgResult certify(const std::string& signer, const std::string& fingerprint) = 0;

    // The file in which this backend keeps the keys of the home's public
    // ring when it cannot keep them in pubring.pgp itself beside PGP 2.x's;
    // the commands then bring that file and the home's rings into line.
    // Empty when it works on the home's ring directly.
    virtual std::string ringApart() const { return ""; }
};

} // namespace pgpengine
