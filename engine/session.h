// What every command needs: the parsed command line, the dialogue with the
// user, the PGP home and a way to run gpg on a ring.
#pragma once

#include "engine/cmdline.h"
#include "engine/console.h"
#include "engine/gpg.h"
#include "engine/home.h"
#include "engine/passphrase.h"

#include <string>

namespace pgpengine {

struct Session {
    const CommandLine& cmd;
    Console& console;
    const PgpHome& home;
    Passphrases& passphrases;
    std::string gpgProgram = "gpg";

    Gpg gpgFor(const Ring& ring) const { return Gpg(gpgProgram, home.gpgOptions(ring)); }
    Gpg gpg() const { return gpgFor(home.defaultRing()); }
    void say(const std::string& text) const { console.say(text); }
};

// Runs a gpg call that may need a secret key's pass phrase: PGPPASS first,
// then the user's answers, up to three tries, as PGP 2.x did.
GpgResult runUnlocking(Session& s, const Gpg& gpg, GpgCall call);

// Prints gpg's own words when a call failed in a way we do not explain.
void reportGpgFailure(Session& s, const GpgResult& r);

// False (with the message said) when gpg cannot be run at all.
bool gpgStarted(Session& s, const GpgResult& r);

} // namespace pgpengine
