#ifndef PGP_SIGNATUREARGS_H
#define PGP_SIGNATUREARGS_H

#include "pgp/pgprequest.h"
#include "settings/shelldata.h"

#include <cstdint>

// The three signature commands: sign a file or a key, check a signature,
// detach a signature.

namespace signfile {

// The record of the "Signing A File" dialog, in insertion order.
struct data {
    uint16_t radio;   // 0 detached signature, 1 sign a text file, 2 sign a key
    char userid[128]; // the file, or the other user's id for key signing
    char user2[128];  // the user's own user id (signing key)
    uint16_t checks;  // bit 0 "ASCII radix-64 Format?"
};
static_assert(sizeof(data) == 2 + 2 * 128 + 2, "signfile::data must have no padding");

// The record as the dialog opens: "~S~ign A  Text File", the own id from the
// default user id at this moment.
data defaults(const ShellData& settings);

PgpRequest request(const data& d);

} // namespace signfile

namespace checksig {

// The record of the "Check Signature" dialog.
struct data {
    char userid[128]; // the signed file
};

PgpRequest request(const data& d);

} // namespace checksig

namespace detachsig {

// The record of the "Detach Signature" dialog.
struct data {
    char userid[128]; // the signed file
};

PgpRequest request(const data& d);

} // namespace detachsig

#endif
