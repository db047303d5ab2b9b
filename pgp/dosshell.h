#ifndef PGP_DOSSHELL_H
#define PGP_DOSSHELL_H

// The command interpreter the DOS shell runs: COMSPEC, else SHELL, else
// "/bin/sh". A variable that is set but empty names no interpreter.
const char* commandInterpreter();

#endif
