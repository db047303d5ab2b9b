// The keys of a key ring as far as they can be read without checking a
// signature: for each key block in ring order its version-4 primary key
// (algorithm, size, date, fingerprint), its user IDs as stored and whether
// a signature of the key's revocation is among its packets. Only a ring
// read whole and sure is read: every packet well formed, each key and
// subkey a version-4 key of a kind listed below, every signature a version-3
// or -4 signature on a key; anything else is nullopt.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

struct RingKey {
    std::string fingerprint; // 40 hex digits, upper case
    int algorithm = 0;
    int bits = 0; // of the modulus or prime, or the curve's size
    long created = 0;
    std::vector<std::string> userIds; // their bytes as stored
    bool revocation = false;          // a signature revoking the key (class 0x20) is there
};

// The keys of the ring `ring` (the file's bytes); none for an empty one.
std::optional<std::vector<RingKey>> readRingKeys(const std::string& ring);

} // namespace pgpengine
