// Where a decrypted plaintext goes: a file (named by -o, by the sender with
// -p, or after the input), standard output, or the screen (-m, and "for your
// eyes only" data, which is never saved).
#pragma once

#include "engine/backend/backend.h"
#include "engine/commands/exitcodes.h"
#include "engine/commands/session.h"
#include "engine/packets/inspect.h"

#include <string>

namespace pgpengine {

// A decryption's result, awaiting its place.
struct Plain {
    GpgResult result;
    std::string temp;     // the decrypted data, awaiting its final place
    std::string embedded; // the literal packet's file name
    bool eyesOnly = false;
    bool damagedArmor = false; // said already; nothing is written
    int code = kExitOk;
};

// -m: the plaintext on the screen, then the offer to keep it, under the name
// the sender gave it when there is one, else `fallbackName`.
int showAndOfferSave(Session& s, Plain& p, const std::string& fallbackName);

// The plaintext's file name: -o, else the sender's with -p, else after the
// input; one an earlier block of this run wrote gets a number.
std::string chooseName(Session& s, const InputFile& in, const Plain& p);
// Whether that name is the sender's (which never replaces a file unasked).
bool nameFromSender(Session& s, const InputFile& in, const Plain& p);

// Puts the plaintext where it belongs (file, stdout or screen); the file's
// name into `placed` when given.
int placePlaintext(Session& s, const InputFile& in, Plain& p, std::string* placed = nullptr);

} // namespace pgpengine
