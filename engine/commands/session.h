// What every command needs: the settings, the dialogue with the user, the
// PGP home and the backend that does the cryptography.
#pragma once

#include "engine/backend/backend.h"
#include "engine/commands/settings.h"
#include "engine/io/console.h"
#include "engine/io/files.h"
#include "engine/io/home.h"
#include "engine/io/passphrase.h"
#include "engine/io/streamedinput.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

// An input that yields its data once (a pipe, a device), named as the
// command's input: read through `path`, a StreamedInput's, under the input's
// own base name.
struct InputCopy {
    std::string path; // where the commands read it
    std::string name; // the input as the user named it
};

struct Session {
    const Settings& settings;
    Console& console;
    const PgpHome& home;
    Passphrases& passphrases;
    Backend& backend;
    Backend& pgp2;          // GnuPG 1.4's side, for PGP 2.x keys
    bool pgp2Input = false; // the input is for or from a PGP 2.x key
    bool pgp2NoticeGiven = false;
    std::string standardInput = {};          // filter mode: where what comes in is read
    std::vector<InputCopy> inputCopies = {}; // of pipes and devices named as inputs
    // What a reading must not write over: its input, and the plaintexts of
    // the blocks read so far.
    std::vector<std::string> namesTaken = {};

    // The input as the user knows it: "stdin" in filter mode, a pipe's own
    // name for its copy.
    std::string inputName(const std::string& path) const {
        if (settings.filter && path == standardInput)
            return "stdin";
        for (const auto& copy : inputCopies)
            if (copy.path == path)
                return copy.name;
        return path;
    }

    // The side that holds `key`, as the backend that listed it says.
    Backend& sideOf(const KeyInfo& key) const { return key.side == KeySide::Pgp2 ? pgp2 : backend; }
    // The side that reads the command's input.
    Backend& reader() const { return pgp2Input ? pgp2 : backend; }
    void say(const std::string& text) const { console.say(text); }
    // What a run tells along the way (which keys, which files): left out at
    // +VERBOSE=0, where only errors and outcomes are said.
    void note(const std::string& text) const {
        if (settings.verbose > 0)
            console.say(text);
    }
};

// PGP's "Error: Bad pass phrase.", unless each try already said it.
void sayBadPassphrase(Session& s);

// In batch mode a message read without a good signature ends with exit code
// 1: `code` is passed through, and when it is that 1, the reason is said.
int withBatchSignatureReason(Session& s, int code);

// Adds what gpg said went wrong, in PGP's manner, to the command's own message.
void reportGpgFailure(Session& s, const GpgResult& r);

// "Cannot write 'NAME'." and why, after one of the engine's own writes
// failed (a full disk: "The disk is full.").
void reportWriteFailure(Session& s, const std::string& name);

// False (with the message said) when gpg cannot be run at all.
bool gpgStarted(Session& s, const GpgResult& r);

// PGP's exit code for a signature gpg made (or failed to make), with PGP's
// message when it failed.
int signingExitCode(Session& s, const GpgResult& r);

// The input file, looked up the PGP way when `withExtensions`; says PGP's
// message and returns nullopt when it is missing.
std::optional<std::string> findInputFile(Session& s, const std::string& name, bool withExtensions);

// The command's input, its first operand, found as findInputFile does (in
// filter mode: what came in on standard input). When there is none, says why
// and sets `status` to the exit code: no operand at all, or the file missing.
std::optional<std::string> commandInputFile(Session& s, bool withExtensions, int& status);

// `path`, a file found as input, as the command may read it: a regular file
// where it is; a pipe or a device (which yields its data once) as a
// StreamedInput, which inputName() maps back. Nullopt, said, when it cannot
// be read.
std::optional<std::string> readableInput(Session& s, const std::string& path);

// The input at `path` as a file that holds it whole and can be read again,
// for a command that reads it more than once: an input that streams is read
// to its end first, within StreamedInput::kCopyLimit. False, said, when it
// goes on beyond or cannot be read.
bool inputReadWhole(Session& s, const std::string& path);

// Whether the input at `path` still streams: its file holds only its start.
bool inputStreams(const std::string& path);

// PGP's words for an input that could not be taken in, with the system's
// reason (`error`, an errno) where there is one.
void sayInputNotRead(Session& s, const std::string& name, StreamedInput::Opened why, int error);

// commandInputFile, then readableInput: the input of a command that reads it.
std::optional<std::string> commandInputToRead(Session& s, bool withExtensions, int& status);

} // namespace pgpengine
