// Keys for a listing to show, read from the ring itself: what needs no
// signature check comes from the ring's packets, what only the backend
// knows (the file it lists, the keys it keeps disabled, how a user ID comes
// out of its listing) from the backend. Only where that shows exactly what
// the backend's own listing would; else nullopt, and the backend is asked.
#pragma once

#include "engine/backend/backend.h"
#include "engine/keys/keyinfo.h"

#include <optional>
#include <vector>

namespace pgpengine {

// All newer keys of `ring`, in ring order, with their size, key ID,
// fingerprint, date, user IDs and whether they are disabled; revoked ones
// never (a key's revocation is known once checked). Validity, owner trust,
// capabilities and signatures are not read: keys to show, not to choose.
std::optional<std::vector<KeyInfo>> keysReadFromRing(Backend& backend, const Ring& ring);

} // namespace pgpengine
