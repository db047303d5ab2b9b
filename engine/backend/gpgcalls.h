// The requests GnuPG 1.4 and 2.2 spell alike. Each backend puts its own
// dialect's options in front of these calls and runs them on its own home.
#pragma once

#include "engine/backend/backend.h"
#include "engine/backend/process.h"

#include <functional>
#include <string>
#include <vector>

namespace pgpengine {

// The name of what a GET_ line asks ("keyedit.prompt"); empty when none.
std::string questionName(const StatusLine& q);

// The listing of a ring of secret keys, or of public keys as `mode` asks.
const char* listCommand(bool secret, ListMode mode);

// The colon listing of the keys on a ring that match `pattern` (all keys
// when empty), output captured; with the fingerprints where they are asked
// for. Both sides list so.
GpgCall keyListCall(bool secret, ListMode mode, const std::string& pattern, bool withFingerprint);
// The same of the keys matching any of `patterns`, found in one pass over
// the ring and listed in ring order, each once.
GpgCall keyListCall(bool secret, ListMode mode, const std::vector<std::string>& patterns,
                    bool withFingerprint);

// Whether a listing's gpg ran; when it did not, `q` says so, and why.
bool listingRan(const GpgResult& r, KeyQuery& q);

GpgCall encryptCall(const EncryptRequest& request);
// From "-o" on: the dialect's own options go in front.
GpgCall conventionalCall(const ConventionalRequest& request);
GpgCall signCall(const SignRequest& request);
GpgCall armorLiteralCall(const std::string& input, const std::string& output, bool text);
GpgCall verifyDetachedCall(const std::string& signature, const std::string& data);
GpgCall importFileCall(const std::string& file);
// Keys in OpenPGP's form, taken in from standard input.
GpgCall importTextCall(const std::string& keys);
GpgCall exportCall(bool secret, const std::string& fingerprint, bool armor);
GpgCall ownerTrustCall(const std::string& fingerprint, OwnerTrust trust);
GpgCall checkTrustCall();
GpgCall deleteKeyCall(const std::string& fingerprint, bool withSecret);
GpgCall deleteSecretKeyCall(const std::string& fingerprint);
GpgCall setDisabledCall(const std::string& fingerprint, bool disabled);
// An armoured compromise certificate, in the result's output.
GpgCall revocationCall(const std::string& fingerprint);

// An --edit-key dialogue: `next` gives the command for each keyedit.prompt
// (empty ends with "save"); `others` answers every other question.
GpgCall editKeyCall(const std::string& fingerprint, std::function<std::string()> next,
                    PromptHandler others);

// The commands of an --edit-key dialogue, one at each prompt.
std::function<std::string()> inTurn(std::vector<std::string> commands);

// The commands that select `userIds` (counting from 1) and delete them.
std::vector<std::string> userIdRemoval(const std::vector<int>& userIds);

// Removing signatures in an --edit-key dialogue. gpg walks the signatures
// of each selected user id in listing order and asks about each one; the
// answers were decided beforehand, in `remove[u][n]` as Backend has it.
class SignatureRemoval {
public:
    explicit SignatureRemoval(const std::vector<std::vector<bool>>& remove);

    // The command for the next keyedit.prompt; empty when all are given.
    std::string nextCommand();
    // Whether the signature a keyedit.delsig question is about goes.
    bool removes(const std::string& question);

private:
    const std::vector<std::vector<bool>>& remove_;
    std::vector<std::string> commands_;
    size_t given_ = 0;
    size_t currentUid_ = 0;
    size_t sigIndex_ = 0;
    bool inDelsig_ = false;
};

} // namespace pgpengine
