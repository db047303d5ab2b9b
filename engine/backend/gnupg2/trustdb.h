// What GnuPG 2's trust database says of the keys a listing marks disabled,
// read from the file itself: its trust records, each a key's fingerprint
// and its owner trust, whose top bit marks the key disabled.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace pgpengine {

// The fingerprints (40 hex digits, upper case) of the keys `trustdb`
// marks disabled; none when the file does not exist (gpg makes it empty).
// nullopt when it cannot be read or is not in the form this reads.
std::optional<std::set<std::string>> disabledKeys(const std::string& trustdb);

// The same of the database's bytes.
std::optional<std::set<std::string>> disabledKeysIn(const std::string& data);

} // namespace pgpengine
