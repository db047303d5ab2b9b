// The backend over GnuPG 1.4, for PGP 2.x's keys: the requests of
// backend/backend.h in 1.4's dialect, on the home's pubring.pgp and
// secring.pgp themselves. Its listings hold PGP 2.x keys only; newer keys
// are GnuPG 2's.
#pragma once

#include "engine/backend/backend.h"
#include "engine/io/home.h"
#include "engine/io/passphrase.h"

#include <functional>
#include <string>

namespace pgpengine {

class Gnupg1Backend : public Backend {
public:
    // `dir` as gnupg1Dir gives it, made before gpg1 first runs; the rings
    // as the home names them (PUBRING and SECRING included).
    Gnupg1Backend(std::string program, std::string dir, std::string publicRing,
                  std::string secretRing, TrustThresholds trust, OutputStyle style,
                  Passphrases& passphrases);

    // The keys of the rings an earlier engine kept in the side's folder go
    // to the home's rings, once; the old files are then renamed (".moved").
    void bringOverFormerRings();

    KeyQuery listKeys(const Ring& ring, const std::string& pattern, ListMode mode) override;
    GpgResult encrypt(const EncryptRequest& request) override;
    GpgResult encryptConventional(const ConventionalRequest& request) override;
    GpgResult sign(const SignRequest& request) override;
    GpgResult armorLiteral(const std::string& input, const std::string& output, bool text) override;
    GpgResult decrypt(const std::string& input, const std::string& output,
                      bool keepSignature) override;
    GpgResult verifyDetached(const std::string& signature, const std::string& data) override;
    KeyGeneration generateKey(const std::string& userId, int bits,
                              const SecretText& passphrase) override;
    GpgResult importKeys(const std::string& file, const Ring& ring) override;
    GpgResult exportKey(const Ring& ring, const std::string& fingerprint, bool armor) override;
    bool setOwnerTrust(const std::string& fingerprint, OwnerTrust trust) override;
    bool checkTrust() override;
    void removeBadSignatures(const Ring& ring, const std::string& fingerprint) override;
    GpgResult deleteKey(const Ring& ring, const std::string& fingerprint, bool withSecret) override;
    GpgResult deleteSecretKey(const std::string& fingerprint) override;
    GpgResult removeUserIds(const Ring& ring, const std::string& fingerprint,
                            const std::vector<int>& userIds) override;
    GpgResult removeSignatures(const Ring& ring, const KeyInfo& key,
                               const std::vector<std::vector<bool>>& remove) override;
    GpgResult addUserId(const std::string& fingerprint, const std::string& userId) override;
    GpgResult setPrimaryUserId(const std::string& fingerprint, const std::string& userId) override;
    GpgResult changePassphrase(const std::string& fingerprint, const SecretText& fresh) override;
    std::optional<GpgResult> revoke(const std::string& fingerprint) override;
    GpgResult setDisabled(const std::string& fingerprint, bool disabled) override;
    GpgResult certify(const std::string& signer, const std::string& fingerprint) override;

private:
    Gpg gpg();
    Gpg gpgIn(const std::string& dir) const;
    // Once a run, before gpg1 first works on the home: its folder made, the
    // keys of the rings an earlier engine kept there brought over, and on
    // first sight of a home PGP 2.x left, its secret keys trusted as the
    // user's own, as PGP 2.x trusted them.
    void prepare();
    void trustOwnKeys();
    GpgResult unlocking(const GpgCall& call);
    // A message in PGP 2.6.3's form (message.cpp): the literal data of
    // `input`, signed by `signer` when one is given (the signature first),
    // compressed unless the style says not, and encrypted for `recipients`
    // when there are any.
    struct Pgp2Message {
        std::string input;
        std::string output;
        std::string signer;
        std::vector<std::string> recipients;
        bool armor = false;
        bool text = false;
        bool eyesOnly = false;
    };
    GpgResult pgp2Message(const Pgp2Message& message);
    // Its calls: the detached signature, and the last step that encrypts
    // or stores what the engine and the compression give it.
    static GpgCall detachedSignature(const Pgp2Message& m, bool text);
    static GpgCall lastStep(const Pgp2Message& m);
    // gpg1 cannot be run, or a request it has no way to do.
    static GpgResult refused(const std::string& why);
    // Drives --edit-key: `next` gives the command for each keyedit.prompt
    // (empty ends with "save"), `answer` replies to the other questions
    // (without one, yes to every yes/no question).
    GpgResult editKey(const std::string& fingerprint, const std::function<std::string()>& next,
                      const PromptHandler& answer, const std::vector<std::string>& options = {});
    // A key file or ring that is only looked at, in a throwaway home.
    KeyQuery listFile(const std::string& path, ListMode mode);

    std::string program_;
    std::string dir_;
    std::string publicRing_;
    std::string secretRing_;
    bool prepared_ = false;
    TrustThresholds trust_;
    OutputStyle style_;
    Passphrases& passphrases_;
};

} // namespace pgpengine
