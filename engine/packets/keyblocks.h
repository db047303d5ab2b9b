// A key file's key blocks sorted by the age of their format: PGP 2.x's
// version-3 keys (and version 2, which 2.x wrote before 2.6) apart from
// the newer ones, as each goes to the GnuPG that can hold it.
#pragma once

#include <optional>
#include <string>

namespace pgpengine {

struct SortedKeyBlocks {
    std::string pgp2;  // the packets of the version-2 and -3 key blocks
    std::string newer; // the rest
    int pgp2Keys = 0;
    int newerKeys = 0;
    int pgp2Bits = 0; // the smallest modulus among the PGP 2.x keys

};

// Sorts the binary key file `data` (armour already removed); PGP 2.x's
// trust packets are left out. nullopt when it is not a key file.
std::optional<SortedKeyBlocks> sortKeyBlocks(const std::string& data);

} // namespace pgpengine
