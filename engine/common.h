// Steps shared by the commands: finding the input, PGP's overwrite
// question, finding keys on a ring, choosing the signing key.
#pragma once

#include "engine/keylist.h"
#include "engine/session.h"

#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

// The input file, looked up the PGP way when `withExtensions`; says PGP's
// message and returns nullopt when it is missing.
std::optional<std::string> findInputFile(Session& s, const std::string& name, bool withExtensions);

// The command's input, its first operand, found as findInputFile does. When
// there is none, says why and sets `status` to the exit code: no operand at
// all, or the file missing.
std::optional<std::string> commandInputFile(Session& s, bool withExtensions, int& status);

// The name to write: asks before overwriting (unless +force), asks for a new
// name on "no"; nullopt in batch mode without +force or when given up. A name
// the sender chose (`fromSender`) never overwrites a file without asking,
// +force or not: a message must not pick which of the user's files it replaces.
std::optional<std::string> confirmOutput(Session& s, const std::string& name,
                                         bool fromSender = false);

enum class ListMode { Keys, Signatures, CheckedSignatures, Fingerprints };

struct KeyQuery {
    std::vector<KeyInfo> keys;
    bool ok = true; // gpg ran and could read the ring
};

// Keys on `ring` matching `pattern` (all keys when empty), in ring order.
KeyQuery findKeys(Session& s, const Ring& ring, const std::string& pattern,
                  ListMode mode = ListMode::Keys);

// The secret key for `fingerprint`, if the home holds one.
bool haveSecretKey(Session& s, const std::string& fingerprint);

// The key to sign with: -u (or +MYNAME), else the newest secret key.
std::optional<KeyInfo> chooseSigner(Session& s);

// PGP's lines about a key: "Key for user ID: ...", size, id and date.
std::string describeKey(const KeyInfo& key);

// Writes gpg's result into place: moves `temp` to `target`, or copies it to
// standard output for "-".
bool deliver(Session& s, const std::string& temp, const std::string& target);

} // namespace pgpengine
