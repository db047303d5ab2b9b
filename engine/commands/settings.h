// What the user asked for, resolved once from config.txt and the command
// line (the command line wins): the commands read these settings, never the
// parsed words.
#pragma once

#include "engine/backend/backend.h"

#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

enum class Action { Encrypt, Conventional, Sign, Decrypt, Convert, Wipe, Keys };

struct Settings {
    Action action = Action::Decrypt;
    char keyCommand = 0;               // the letter after -k ('V' for -kvv)
    std::vector<std::string> operands; // files, user ids, rings, in order
    std::optional<std::string> output; // -o; "-" is standard output
    std::optional<std::string> userId; // -u
    std::optional<std::string> myName; // MYNAME

    bool sign = false;             // -s (with -e: sign, then encrypt)
    bool detached = false;         // -b: the signature apart from the text
    bool armor = false;            // -a or ARMOR
    bool textMode = false;         // -t or TEXTMODE
    bool clearSig = true;          // CLEARSIG
    bool screenOnly = false;       // -m: for the screen only ("for your eyes only")
    bool senderName = false;       // -p: the name the sender gave the file
    bool decryptOnly = false;      // -d: decrypt, leaving the signature in place
    bool wipe = false;             // -w
    bool fingerprints = false;     // -kvc
    bool removeSignatures = false; // -krs
    bool filter = false;           // -f: standard input to standard output
    bool batch = false;            // BATCHMODE
    bool force = false;            // FORCE
    bool encryptToSelf = false;    // ENCRYPTTOSELF: the user's own key among the recipients
    int armorLines = 0;            // ARMORLINES: lines of armour a part; 0 for one file
    bool keepBinary = false;       // KEEPBINARY: the binary form of armoured input kept
    int verbose = 1;               // VERBOSE: 0 quiet, 1 normal, 2 diagnostics
    // How long a named pipe given as the output is waited for a reader
    // before the user is asked; PGP_PIPE_WAIT (seconds) sets it.
    int pipeWaitSeconds = 5;
    TrustThresholds trust;
    OutputStyle style;

    // The key to sign with as the user named it: -u, else MYNAME; empty for
    // the newest secret key.
    std::string signerName() const { return userId ? *userId : myName.value_or(""); }
    bool outputToStdout() const { return output && *output == "-"; }
    // Where the operands after the input file begin: in filter mode the
    // input is standard input and every operand is a user id or a ring.
    size_t afterInput() const { return filter ? 0 : 1; }
};

} // namespace pgpengine
