#include "app/velum.h"
#include "pgp/argvector.h"

// Key-pair generation has no dialog of its own: every question is PGP's, on
// the cleared screen.
void TMyApp::GenKey() {
    ArgVector args;
    args.add("-kg");
    MySpawn(args.args(), args.cnt());
}
