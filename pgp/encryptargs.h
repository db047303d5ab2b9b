#ifndef PGP_ENCRYPTARGS_H
#define PGP_ENCRYPTARGS_H

#include "pgp/pgprequest.h"
#include "settings/shelldata.h"

#include <cstdint>

namespace encrypt {

// The record of the "Encrypt A File" dialog, one field per control in
// insertion order.
struct E_data {
    char line1[128]; // the file to encrypt
    char line2[128]; // the recipient's user id
    char line3[128]; // the user's own user id (signing key)
    uint16_t checks; // bit 0 "Reci~p~ent Can Not Save File To Disk" ... bit 3
    uint16_t radio;  // 0 encrypt, 1 sign and encrypt, 2 conventional, 3 detached
};
static_assert(sizeof(E_data) == 3 * 128 + 2 * 2, "E_data must have no padding");

// The record as the dialog opens: all empty but the own id, which is the
// default user id of the settings at this moment.
E_data defaults(const ShellData& settings);

// The option of the chosen kind followed by the letters of the marked boxes,
// always in the order "a", "w", "t", "m".
std::string option(const E_data& data);

// What the confirmed dialog runs: the vector, or the first missing field.
PgpRequest request(const E_data& data);

} // namespace encrypt

#endif
