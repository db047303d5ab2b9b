#ifndef PGP_KEYRINGARGS_H
#define PGP_KEYRINGARGS_H

#include "pgp/pgprequest.h"
#include "settings/shelldata.h"

#include <cstdint>

// Viewing and editing the key rings, and disabling or revoking a key.

namespace viewkey {

// The record of the "View Key Ring" dialog, in insertion order.
struct My_data {
    uint16_t radiodat;   // 0 public ring, 1 secret ring
    char user_line[128]; // the user or key id to show
    uint16_t radio2;     // the kind of view, 1 "View ~A~ll Info On Ring"
};
static_assert(sizeof(My_data) == 2 + 128 + 2, "viewkey::My_data must have no padding");

// The record as the dialog opens: the whole public ring, the user id from
// the default user id at this moment.
My_data defaults(const ShellData& settings);

// ViewKey refuses nothing.
PgpRequest request(const My_data& data, const ShellData& settings);

} // namespace viewkey

namespace editkey {

// The record of the "Edit Key Rings" dialog, in insertion order.
struct My_data {
    uint16_t radiodat;   // 0 public ring, 1 secret ring
    char user_line[128]; // the user id of the key
    uint16_t checks;     // bit 0 remove key or signature, bit 1 remove signature
};
static_assert(sizeof(My_data) == 2 + 128 + 2, "editkey::My_data must have no padding");

My_data defaults(const ShellData& settings);

PgpRequest request(const My_data& data, const ShellData& settings);

} // namespace editkey

namespace misckey {

// The record of the "Disable/Enable Public Key" dialog. It opens empty: the
// default user id is deliberately not offered for disabling.
struct data {
    char userid[128];
};

PgpRequest request(const data& d);

} // namespace misckey

#endif
