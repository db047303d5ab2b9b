// The neutral key model: keys, their user ids and signatures, as any backend
// reports them.
#pragma once

#include <string>
#include <vector>

namespace pgpengine {

struct KeySignature {
    std::string keyId;  // 16 hex digits
    std::string userId; // of the signer, when known
    long created = 0;
    char check = 0; // with --check-sigs: '!' good, '-' bad, '?' no key, '%' error
    std::string sigClass;
    bool revocation = false;
};

struct UserIdInfo {
    std::string text;
    char validity = '-';
    bool revoked = false;
    std::vector<KeySignature> signatures;
};

// The GnuPG side that holds a key: GnuPG 2.2 for newer keys, GnuPG 1.4 for
// PGP 2.x's. The backend that lists a key says so.
enum class KeySide { Newer, Pgp2 };

struct KeyInfo {
    KeySide side = KeySide::Newer;
    bool secret = false;
    std::string fingerprint;
    std::string keyId;
    int bits = 0;
    int algorithm = 0;
    long created = 0;
    char validity = '-';
    char ownerTrust = '-';
    std::string capabilities;
    std::vector<UserIdInfo> userIds;
    std::vector<KeySignature> directSignatures; // revocations of the key itself
    bool hasEncryptionSubkey = false;

    bool disabled() const { return capabilities.find('D') != std::string::npos; }
    bool revoked() const { return validity == 'r'; }
    bool expired() const { return validity == 'e'; }
    bool canEncrypt() const { return capabilities.find('E') != std::string::npos; }
    bool fullyValid() const { return validity == 'f' || validity == 'u'; }
    std::string primaryUserId() const { return userIds.empty() ? "" : userIds[0].text; }
    // A version-3 key of PGP 2.x: its fingerprint is the 16-byte MD5 of n and e.
    bool isPgp2() const { return fingerprint.size() == 32; }
    std::string shortId() const {
        return keyId.size() >= 8 ? keyId.substr(keyId.size() - 8) : keyId;
    }
};

// PGP's matching: a key id "0x..." (any length up to the fingerprint), or a
// case-insensitive part of a user id.
bool keyMatches(const KeyInfo& key, const std::string& pattern);

} // namespace pgpengine
