// Keys for a listing to show, read from the ring itself: what needs no
// signature check comes from the ring's packets, what only the backend
// knows (the file it lists, the keys it keeps disabled, how a user ID comes
// out of its listing) from the backend, and a key that needs checking (a
// revocation, several user IDs) as the backend lists it, all such keys in
// one listing. Only where that shows exactly what the backend's own listing
// of the ring would; else nullopt, and the backend lists the ring.
#pragma once

#include "engine/backend/backend.h"
#include "engine/keys/keyinfo.h"

#include <optional>
#include <vector>

namespace pgpengine {

// All newer keys of `ring`, in ring order, with their size, key ID,
// fingerprint, date, user IDs and whether they are disabled or revoked.
// Validity, owner trust, capabilities and signatures are not read for the
// keys read from the ring: keys to show, not to choose among. `mode` is
// Keys or Fingerprints.
std::optional<std::vector<KeyInfo>> keysReadFromRing(Backend& backend, const Ring& ring,
                                                     ListMode mode);

} // namespace pgpengine
