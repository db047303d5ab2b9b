// Keys on a ring, as the commands ask for them: with PGP's messages when gpg
// cannot run or nothing matches, and the choice of the signing key.
#pragma once

#include "engine/commands/session.h"
#include "engine/keys/keyinfo.h"

#include <optional>
#include <string>

namespace pgpengine {

// Whether the key file or ring at `path` holds PGP 2.x keys.
bool holdsPgp2Keys(const std::string& path);

// The file that holds `ring`'s keys: the home's pubring.pgp or secring.pgp
// (or the files PUBRING and SECRING name), or the key file itself.
std::string ringFile(const Session& s, const Ring& ring);

// Keys on `ring` matching `pattern` (all keys when empty), in ring order.
KeyQuery findKeys(Session& s, const Ring& ring, const std::string& pattern,
                  ListMode mode = ListMode::Keys);

// The same keys for a listing to show: read from the ring without gpg where
// the backend can be certain of what gpg would list (all keys, no
// signatures), else as findKeys finds them. For showing only: validity,
// capabilities and signatures may be missing.
KeyQuery findKeysToShow(Session& s, const Ring& ring, const std::string& pattern, ListMode mode);

// The secret key for `fingerprint`, if the home holds one.
bool haveSecretKey(Session& s, const std::string& fingerprint);

// The key to sign with: -u (or +MYNAME), else the newest secret key.
std::optional<KeyInfo> chooseSigner(Session& s);

} // namespace pgpengine
