#ifndef PGP_SPAWNMESSAGE_H
#define PGP_SPAWNMESSAGE_H

// What the shell tells the user after a PGP run that could not be started
// or did not end well, chosen by the errno the start left behind. Any value
// not in the table, 0 included, means PGP ran and ended with a nonzero
// completion status.
const char* spawnFailureMessage(int error);

#endif
