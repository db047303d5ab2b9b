// gpg's own messages on standard error, turned into sentences in PGP's
// manner: the user of a PGP 2.x command line never reads gpg's dialect.
#pragma once

#include <string>
#include <vector>

namespace pgpengine {

// One sentence (a line ending in '\n') for each distinct thing `errors`
// says went wrong. Reasons the engine's own messages already tell (a bad
// pass phrase, a missing secret key) give none; a reason it does not know is
// given in gpg's own words, without gpg's prefix or the names of its files.
std::vector<std::string> failureSentences(const std::string& errors);

// Whether `errors` tells of damaged transport armour (a wrong checksum, a
// character outside radix-64), also where gpg read on past the damage.
bool mentionsDamagedArmor(const std::string& errors);

// Whether `errors` tells that gpg could not write its output (a full disk,
// a read-only one).
bool mentionsWriteFailure(const std::string& errors);

// The sentence for a system error (an errno value) met by the engine
// itself, in the words gpg's same reason gets: ENOSPC is "The disk is full."
std::string systemErrorSentence(int err);

} // namespace pgpengine
