// GnuPG 2's own ring listed as its colon listing shows it to the key
// listing (-kv, -kvc), read from the ring and the trust database directly:
// for each key in ring order its size, key ID, fingerprint, date, user IDs
// (each as the colon listing's escapes leave it once read back) and whether
// it is disabled. It answers only where the answer is certain: every key a
// version-4 key of a kind gpg lists, with one user ID at most (gpg puts the
// primary one first), every packet well formed, and no key revocation
// (which only gpg can check); anything else is nullopt, and gpg is asked. Validity, owner trust, capabilities and signatures are not
// read: the keys are for showing, not for choosing.
#pragma once

#include "engine/keys/keyinfo.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pgpengine {

// The keys of the ring `ring` (the file's bytes); `disabled` holds the
// fingerprints the trust database marks disabled.
std::optional<std::vector<KeyInfo>> listRingForShowing(const std::string& ring,
                                                       const std::set<std::string>& disabled);

} // namespace pgpengine
