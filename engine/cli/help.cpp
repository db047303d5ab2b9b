#include "engine/cli/help.h"

namespace pgpengine {

const char kEngineVersion[] = "1.0";

std::string signOnLine() {
    return std::string("Velum's PGP engine ") + kEngineVersion +
           " - the PGP 2.x command line; GnuPG does the cryptography.\n";
}

std::string versionText(const std::string& gpgVersion) {
    return signOnLine() +
           "Copyright (c) 2026-2027 Velum developers.\n"
           "Free software under the MIT licence; there is NO WARRANTY.\n" +
           (gpgVersion.empty() ? "GnuPG: not found (install the package gnupg)\n"
                               : "Using " + gpgVersion + "\n");
}

namespace {

// What -h shows after the sign-on line.
const char kUsage[] = R"(
Usage: pgp [options] file [user id ...] [+batchmode] [+force]

To encrypt a file for recipients:   pgp -e[a][w][t][m] file user_id ...
To sign and encrypt:                pgp -es[a][w][t][m] file user_id -u your_id
To encrypt with a pass phrase only: pgp -c[a][w][t][m] file
To encrypt a detached signature:    pgp -esb file user_id -u your_id
To sign a file:                     pgp -s[a][t] file [-u your_id]
To make a detached signature:       pgp -sb[a][t] file [-u your_id]
To decrypt or check a signature:    pgp file [-o outfile]
   (a file of several armour blocks, a saved mail, is read block by block;
   file.as1 joins the parts file.as2 ... of a message sent in parts)
   -p  keep the sender's file name   -m  show on the screen only
   -d  decrypt, keep the signature   -b  split off the signature to file.sig
To check a detached signature:      pgp file.sig [file]
To armour a file (Convert):         pgp -a file
To wipe a file:                     pgp -w file

Key management:
   pgp -kg [bits]              generate your own key pair: 2048, 3072
                               (suggested) or 4096 bits; less than 2048
                               is refused
   pgp -ka keyfile [ring]      add the keys of keyfile to a key ring
   pgp -kx[a] user_id keyfile [ring]   extract a key (binary or ASCII)
   pgp -kv[v|c] [user_id] [ring]       view keys (signatures, fingerprints)
   pgp -kc [user_id] [ring]    check the signatures on a ring
   The user id "" to -kx extracts every key of the ring; "*" to -kv, -kvv
   and -kc matches every key.
   pgp -ke user_id [ring]      edit trust, user ids, pass phrase
   pgp -kr user_id [ring]      remove a key or user id
   pgp -krs user_id [ring]     remove signatures from a key
   pgp -kd user_id             revoke your key, or disable/enable a key
   pgp -ks user_id [-u your_id] [ring]  certify someone's key

Options: letters may be grouped and given in any order; -u and -o take the
next word; "-o -" writes to standard output.

Filter mode: -f in any letter group (pgp -feat user_id, pgp -fs, pgp -f)
reads the data from standard input and writes the result to standard
output, messages to standard error; every argument is then a user id (or a
ring). pgp -kxaf user_id writes a key to standard output, pgp -kaf adds the
keys coming in. When only options are given and standard input is not a
terminal (cat msg.asc | pgp), filter mode is assumed; a first argument is
still a file name. Questions and pass phrases then go to the terminal
(/dev/tty), never to standard input.
   +batchmode  ask nothing (-kg, -ke, -kd, -krs are refused)
   +force      overwrite output files without asking
   +KEYWORD[=value]  any setting of config.txt, for this run

Settings: the engine reads .pgprc in the PGP home, else config.txt in the
PGP home, else config.txt in the current directory (Velum's home, where
Options, PGP Configuration edits it) when it is yours and only you may write
it. Its settings apply first; the command line overrides them. Lines are
KEYWORD = value; # starts a comment.
   ARMOR, TEXTMODE, CLEARSIG   on/off: armour, text mode, clear signatures
   MYNAME = id                 your key for signing (-u overrides it)
   ENCRYPTTOSELF = on          also encrypt every message to MYNAME's key
   ARMORLINES = n              split armour into parts of n lines: F.as1,
                               F.as2 ... (pgp F.as1 joins them to read)
   COMMENT = text              a "Comment:" line in armour
   COMPRESS = off              do not compress before encrypting or signing
   KEEPBINARY = on             keep the binary F.pgp of an armoured F.asc
   VERBOSE = 0, 1 or 2         0: no sign-on line; 2: GnuPG's own messages
   COMPLETES_NEEDED = 1        complete introducers that make a key valid
   MARGINALS_NEEDED = 2        marginal ones (GnuPG needs 2 at least)
   CERT_DEPTH = 4              how long a chain of introducers may be
   PUBRING, SECRING = file     other ring files (relative to config.txt's
                               folder); SECRING's name then names the
                               secret keys, which GnuPG keeps in its store
LANGUAGE is taken silently (English is the one there is). Others (SHOWPASS,
CHARSET, PAGER, TMP, TZFIX, BAKRING, RANDSEED, AUTOSIGN, INTERACTIVE,
LEGAL_KLUDGE, PKCS_COMPAT) are accepted and named on standard error as not
supported; BATCHMODE, FORCE, NOMANUAL and MAKERANDOM
count on the command line only. An unknown keyword or a bad value is an
error (exit 5).

The PGP home is $PGPPATH, else ~/.pgp (created with mode 0700); a PGP 2.x
home works as it is. pubring.pgp and secring.pgp, in PGP 2.x's format, list
every key (a newer secret key as a stub with no secret part); in its folder
"gnupg" the GnuPG home of its own keeps the newer secret keys and trust data;
your ~/.gnupg is never read or changed. On the command line "pubring.pgp"
names the public ring and "secring.pgp" the secret keys; other ring names are
files, looked up in the current directory and then in the PGP home.

Pass phrases: PGPPASSFD=n gives one on the first line of descriptor n, read
before anything else ("PGPPASSFD=0" takes the first line of standard input,
the data follows it); it unlocks secret keys and also serves -c and
conventionally encrypted files. Otherwise PGPPASS, when set, unlocks your
secret keys (never used for -c). Otherwise, or when it was wrong, you are
asked, and what you type is not shown. A pass phrase has at most 255
characters.

Bringing in keys you already have in GnuPG:
   gpg --export --armor YOUR_ID > mykeys.asc
   gpg --export-secret-keys --armor YOUR_ID >> mykeys.asc
   pgp -ka mykeys.asc       (in Velum: Keys, Add Key To Key Ring)
Keys of PGP 2.x itself (version 3 keys) cannot be used by GnuPG.

Exit status, as PGP 2.x gave it: 0 done; 1 a damaged file (armour
included), or in batch mode a message read without a good signature
(unsigned too); 2 file not found; 5 bad arguments, and -h; 20 signing,
21 encryption, 31 and 32 decryption failed (no secret key, bad pass
phrase); 127 an output file that exists in batch mode without +force.
A key not found exits 13 for -kx and 16 for -kr (PGP 2.x exited 0), so
that a script can tell.
)";

} // namespace

std::string helpText() {
    return signOnLine() + kUsage;
}

} // namespace pgpengine
