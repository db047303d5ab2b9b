#ifndef PGP_SPAWNMESSAGE_H
#define PGP_SPAWNMESSAGE_H

#include <string>

// What the shell tells the user after a PGP run that could not be started
// or did not end well, chosen by the errno the start left behind. Any value
// not in the table, 0 included, means PGP ran and ended with a nonzero
// completion status.
const char* spawnFailureMessage(int error);

struct ProgramTrust;

// Why a PGP program that another user could have chosen was not run: the
// path at fault and the reason, from a Controlled verdict.
std::string untrustedProgramMessage(const ProgramTrust& trust);

#endif
