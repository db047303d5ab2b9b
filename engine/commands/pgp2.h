// PGP 2.x's keys beside the newer ones: which side of the home a command's
// keys and input belong to, and what the user of such a key is told.
#pragma once

#include "engine/commands/session.h"
#include "engine/keys/keyinfo.h"
#include "engine/packets/inspect.h"

#include <string>
#include <vector>

namespace pgpengine {

// Said once a run, when a PGP 2.x key, MD5 or IDEA is used: `bits` is the
// size of the (smallest) key involved, 0 when no key is (IDEA alone).
void notePgp2Weakness(Session& s, int bits);

// Says, once a run, that PGP 2.x keys need gpg1, when it could not be run.
void noteGpg1Missing(Session& s);

// Whether the message `in` is encrypted to, or signed by, a key on the
// PGP 2.x side, or is in PGP 2.x's conventional form (IDEA data with no
// session key packet), so that GnuPG 1.4 must read it.
// `bits` gets the size of the first such key found, 0 when none is.
bool readByPgp2Keys(Session& s, const InputFile& in, int& bits);

// Which of `keys` are PGP 2.x keys and which are newer ("X is a PGP 2.x
// key, Y is newer"), when it holds both kinds; empty otherwise. Neither side
// can make a message or a certification that involves both.
std::string mixedKeys(const std::vector<KeyInfo>& keys);

} // namespace pgpengine
