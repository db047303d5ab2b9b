#ifndef PGP_DECRYPTARGS_H
#define PGP_DECRYPTARGS_H

#include "pgp/pgprequest.h"

#include <cstdint>

namespace decrypt {

// The record of the "Decrypt A File" dialog, one field per control in
// insertion order. The command reads none of the settings.
struct My_data {
    char user_line[128]; // the cipher file
    char line2[128];     // the output file
    uint16_t checks;     // bit 0 recover the original name, bit 1 view only
    uint16_t radio;      // 0 to disk/screen, 1 keep the signature, 2 detach it
};
static_assert(sizeof(My_data) == 2 * 128 + 2 * 2, "My_data must have no padding");

// The record as the dialog opens: everything empty, the first choice.
My_data defaults();

// What the confirmed dialog runs: the vector, or the first missing field.
PgpRequest request(const My_data& data);

} // namespace decrypt

#endif
