// The backend over GnuPG 2.2: every option, quick command and question of
// its dialect is here and in the files beside this one.
#pragma once

#include "engine/backend/backend.h"
#include "engine/backend/gnupg2/options.h"
#include "engine/io/home.h"
#include "engine/io/passphrase.h"

#include <functional>
#include <string>

namespace pgpengine {

class Gnupg2Backend : public Backend {
public:
    // `gnupgDir` as prepareGnupgHome made it; pass phrases come from `passphrases`.
    Gnupg2Backend(std::string program, const PgpHome& home, std::string gnupgDir,
                  TrustThresholds trust, OutputStyle style, Passphrases& passphrases);

    KeyQuery listKeys(const Ring& ring, const std::string& pattern, ListMode mode) override;
    KeyQuery listKeysOf(const Ring& ring, const std::vector<std::string>& fingerprints,
                        ListMode mode) override;
    std::optional<RingToShow> ringToShow(const Ring& ring) override;
    std::string userIdAsListed(const std::string& bytes) const override;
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
    Gpg gpgFor(const Ring& ring) const;
    std::string ringApart() const override;
    Gpg gpg() const { return gpgFor(home_.defaultRing()); }
    GpgResult unlocking(const Gpg& gpg, const GpgCall& call);
    // Drives gpg --edit-key: `next` gives the command for each keyedit.prompt
    // (empty ends with "save"), `answer` the reply to each yes/no question.
    GpgResult editKey(const Gpg& gpg, const std::string& fingerprint,
                      const std::function<std::string()>& next,
                      const std::function<bool(const std::string& question)>& answer);

    std::string program_;
    const PgpHome& home_;
    std::string gnupgDir_;
    TrustThresholds trust_;
    OutputStyle style_;
    Passphrases& passphrases_;
};

} // namespace pgpengine
