// Pass phrases: PGPPASSFD (the first line of a descriptor) and PGPPASS unlock
// secret keys, PGPPASSFD also conventional encryption and decryption;
// otherwise the user types them without echo. They travel to gpg only
// through pipes and are never stored; in memory they are SecretTexts.
#pragma once

#include "engine/io/console.h"
#include "engine/io/secret.h"

#include <optional>
#include <string>

namespace pgpengine {

// PGP's words for a wrong pass phrase.
inline constexpr char kBadPassphraseMessage[] = "\nError: Bad pass phrase.\n";

// What gpg asks a pass phrase for: a conventionally encrypted file, or the
// secret key of `userId`.
struct PassphraseRequest {
    bool conventional = false;
    std::string userId;
};

// The pass phrases a run was handed before it began.
struct GivenPassphrases {
    std::optional<SecretText> fromDescriptor;  // PGPPASSFD=n: the first line of n
    std::optional<SecretText> fromEnvironment; // PGPPASS
    std::string problem; // why PGPPASSFD gave nothing, when it was set
    bool refused = false; // a pass phrase was too long: the run must not go on
};

// Reads PGPPASSFD's descriptor (up to its first line end only, so that data
// after the line, as on standard input, stays for the command) and PGPPASS,
// and takes both out of the environment, so that no child inherits them.
// Called once, before anything else reads a descriptor.
GivenPassphrases takeGivenPassphrases();

class Passphrases {
public:
    Passphrases(Console& console, GivenPassphrases&& given);
    ~Passphrases(); // the given pass phrases are wiped
    Passphrases(const Passphrases&) = delete;
    Passphrases& operator=(const Passphrases&) = delete;

    // Begins try number `n` (0 first); PGPPASS is offered on the first only.
    void beginTry(int n) { try_ = n; }
    // How many tries a command gets.
    int maxTries() const;

    // The answer to a request for a pass phrase.
    std::optional<SecretText> answer(const PassphraseRequest& request);
    // Says that the pass phrase just given was wrong.
    void rejected();
    // From now on a secret key's pass phrase, once typed, answers the first
    // try of later requests too: one command that unlocks the key several
    // times asks once. It lives only as long as this object.
    void reuseTyped() { reuse_ = true; }

    // Whether some try was already said to be wrong.
    bool anyRejected() const { return rejections_ > 0; }

    // A new pass phrase, typed twice; nullopt in batch mode or when given up.
    std::optional<SecretText> askNew(const std::string& intro);
    // The pass phrase to encrypt a file with: PGPPASSFD's, else typed twice
    // (PGPPASS is not used).
    std::optional<SecretText> forConventionalEncryption(const std::string& intro);
    // A conventional pass phrase for decryption: PGPPASSFD's on the first
    // try, else typed (PGPPASS is not used).
    std::optional<SecretText> askConventional();

private:
    // What the first try offers for a secret key: PGPPASSFD's, else PGPPASS.
    const std::optional<SecretText>& givenForSecretKey() const;

    Console& console_;
    GivenPassphrases given_;
    int try_ = 0;
    int rejections_ = 0;
    bool reuse_ = false;
    std::optional<SecretText> typed_; // the last typed, when reuse_
};

} // namespace pgpengine
