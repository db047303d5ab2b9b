// GnuPG 1.4's side of the PGP home ("gnupg1", mode 0700): the one GnuPG that
// still reads and writes PGP 2.x's own keys and messages (version-3 RSA keys,
// IDEA, MD5). It works on the home's own rings, pubring.pgp and secring.pgp,
// as PGP 2.x left them; its folder holds its trust data. It never touches
// ~/.gnupg or the GnuPG 2 home.
#pragma once

#include "engine/backend/backend.h"
#include "engine/backend/process.h"
#include "engine/io/home.h"

#include <optional>
#include <string>

namespace pgpengine {

// Where the side lives in `home`, whether or not it exists yet.
std::string gnupg1Dir(const PgpHome& home);

// The rings of its own the side kept in its folder before it worked on the
// home's rings: their keys are brought over once, then they are renamed.
std::string formerPublicRing(const std::string& dir);
std::string formerSecretRing(const std::string& dir);

// Creates the side's folder (mode 0700); false with `error` set.
bool prepareGnupg1Home(const std::string& dir, std::string& error);

// What goes before every call's own arguments: the side's home and rings,
// PGP's trust model, MD5 and keys without self-signatures accepted (PGP
// 2.6.x made many), the armour comment, compression and verbosity the
// settings ask for, and the pipes as 1.4 names them. The rings are absolute
// paths: the home's pubring.pgp and secring.pgp, or a ring file the user
// named.
Preamble gnupg1Preamble(const std::string& dir, const TrustThresholds& trust,
                        const OutputStyle& style, const std::string& publicRing,
                        const std::string& secretRing);

// The options that make gpg1 write as PGP 2.6.3 did: version-3 signatures
// with MD5, IDEA, no integrity packet, old-format packet headers, no
// one-pass packets and no armour headers PGP 2.x did not know. A message
// needs more: in that form gpg1 compresses nothing it encrypts, and it puts
// a signature after the data where PGP 2.x put it first (see the backend's
// message.cpp).
std::vector<std::string> pgp2FormOptions();

} // namespace pgpengine
