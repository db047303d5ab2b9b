// GnuPG 2.2's options: the PGP home's GnuPG folder and key ring, PGP's trust
// model, and how a call's pipes are named (status lines, pass phrases by
// loopback, answers to questions).
#pragma once

#include "engine/backend/backend.h"
#include "engine/backend/process.h"
#include "engine/io/home.h"

#include <string>
#include <vector>

namespace pgpengine {

// The options that put gpg on `gnupgDir` with `ring` as its only key ring.
std::vector<std::string> gnupg2HomeOptions(const std::string& gnupgDir, const Ring& ring);

// What goes before every call's own arguments.
Preamble gnupg2Preamble(const std::string& gnupgDir, const Ring& ring, const TrustThresholds& trust,
                        const OutputStyle& style);

} // namespace pgpengine
