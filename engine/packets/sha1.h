// SHA-1, for the fingerprints and key IDs of version-4 keys (a key's
// identity, not a security property here).
#pragma once

#include <string>

namespace pgpengine {

// The 20-byte digest of `data`.
std::string sha1(const std::string& data);

} // namespace pgpengine
