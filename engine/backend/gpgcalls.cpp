#include "engine/backend/gpgcalls.h"

#include <deque>
#include <memory>

namespace pgpengine {
namespace {

// gpg's owner trust levels: 2 unknown, 3 none, 4 marginal, 5 full, 6 ultimate.
int trustLevel(OwnerTrust trust) {
    switch (trust) {
    case OwnerTrust::Unknown:
        return 2;
    case OwnerTrust::None:
        return 3;
    case OwnerTrust::Marginal:
        return 4;
    case OwnerTrust::Full:
        return 5;
    case OwnerTrust::Ultimate:
        return 6;
    }
    return 2;
}

void addMessageForm(std::vector<std::string>& args, bool armor, bool text, bool eyesOnly) {
    if (armor)
        args.push_back("--armor");
    if (text)
        args.push_back("--textmode");
    if (eyesOnly)
        args.push_back("--for-your-eyes-only");
}

} // namespace

std::string questionName(const StatusLine& q) {
    return q.args.empty() ? "" : q.args[0];
}

const char* listCommand(bool secret, ListMode mode) {
    return secret                                ? "--list-secret-keys"
           : mode == ListMode::Signatures        ? "--list-sigs"
           : mode == ListMode::CheckedSignatures ? "--check-sigs"
                                                 : "--list-keys";
}

GpgCall keyListCall(bool secret, ListMode mode, const std::string& pattern, bool withFingerprint) {
    return keyListCall(secret, mode,
                       pattern.empty() ? std::vector<std::string>{}
                                       : std::vector<std::string>{pattern},
                       withFingerprint);
}

GpgCall keyListCall(bool secret, ListMode mode, const std::vector<std::string>& patterns,
                    bool withFingerprint) {
    GpgCall call;
    call.captureOutput = true;
    call.args = {"--with-colons", "--fixed-list-mode"};
    if (withFingerprint)
        call.args.push_back("--with-fingerprint");
    call.args.push_back(listCommand(secret, mode));
    call.args.push_back("--");
    call.args.insert(call.args.end(), patterns.begin(), patterns.end());
    return call;
}

bool listingRan(const GpgResult& r, KeyQuery& q) {
    if (r.started)
        return true;
    q.ok = q.started = false;
    q.runError = r.runError;
    return false;
}

GpgCall encryptCall(const EncryptRequest& request) {
    GpgCall call;
    call.everyKeyValid = true; // the command has asked about uncertified keys
    call.args = {"--yes", "-o", request.output};
    addMessageForm(call.args, request.armor, request.text, request.eyesOnly);
    for (const auto& fingerprint : request.recipients)
        call.args.insert(call.args.end(), {"-r", fingerprint});
    if (!request.signer.empty())
        call.args.insert(call.args.end(), {"-u", request.signer, "--sign"});
    call.args.insert(call.args.end(), {"--encrypt", "--", request.input});
    return call;
}

GpgCall conventionalCall(const ConventionalRequest& request) {
    GpgCall call;
    call.passphrase = request.passphrase;
    call.args = {"-o", request.output};
    addMessageForm(call.args, request.armor, request.text, request.eyesOnly);
    call.args.insert(call.args.end(), {"--symmetric", "--", request.input});
    return call;
}

GpgCall signCall(const SignRequest& request) {
    bool clear = request.form == SignForm::Clear;
    GpgCall call;
    call.args = {"--yes", "-u", request.signer, "-o", request.output};
    addMessageForm(call.args, request.armor, request.text && !clear, false);
    call.args.push_back(clear                                ? "--clearsign"
                        : request.form == SignForm::Detached ? "--detach-sign"
                                                             : "--sign");
    call.args.insert(call.args.end(), {"--", request.input});
    return call;
}

GpgCall armorLiteralCall(const std::string& input, const std::string& output, bool text) {
    GpgCall call;
    call.args = {"--yes", "--armor", "-o", output};
    if (text)
        call.args.push_back("--textmode");
    call.args.insert(call.args.end(), {"--store", "--", input});
    return call;
}

GpgCall verifyDetachedCall(const std::string& signature, const std::string& data) {
    GpgCall call;
    call.args = {"--verify", "--", signature, data};
    return call;
}

GpgCall importFileCall(const std::string& file) {
    GpgCall call;
    call.args = {"--import", "--", file};
    return call;
}

GpgCall importTextCall(const std::string& keys) {
    GpgCall call;
    call.args = {"--import"};
    call.input = keys;
    return call;
}

GpgCall exportCall(bool secret, const std::string& fingerprint, bool armor) {
    GpgCall call;
    call.captureOutput = true;
    call.args = {secret ? "--export-secret-keys" : "--export"};
    if (armor)
        call.args.insert(call.args.begin(), "--armor");
    call.args.insert(call.args.end(), {"--", fingerprint});
    return call;
}

GpgCall ownerTrustCall(const std::string& fingerprint, OwnerTrust trust) {
    GpgCall call;
    call.args = {"--import-ownertrust"};
    call.input = fingerprint + ":" + std::to_string(trustLevel(trust)) + ":\n";
    return call;
}

GpgCall checkTrustCall() {
    GpgCall call;
    call.args = {"--check-trustdb"};
    return call;
}

GpgCall deleteKeyCall(const std::string& fingerprint, bool withSecret) {
    GpgCall call;
    call.args = {"--yes", withSecret ? "--delete-secret-and-public-keys" : "--delete-keys", "--",
                 fingerprint};
    return call;
}

GpgCall deleteSecretKeyCall(const std::string& fingerprint) {
    GpgCall call;
    call.args = {"--yes", "--delete-secret-keys", "--", fingerprint};
    return call;
}

GpgCall setDisabledCall(const std::string& fingerprint, bool disabled) {
    GpgCall call;
    call.args = {"--edit-key", "--", fingerprint, disabled ? "disable" : "enable", "save"};
    return call;
}

GpgCall revocationCall(const std::string& fingerprint) {
    GpgCall call;
    call.captureOutput = true;
    call.args = {"--armor", "--gen-revoke", "--", fingerprint};
    call.onPrompt = [](const StatusLine& q, const StatusLog&) -> std::optional<SecretText> {
        std::string name = questionName(q);
        if (name == "ask_revocation_reason.code")
            return std::string("1"); // key compromised, as PGP's certificate said
        if (name == "ask_revocation_reason.text")
            return std::string("");
        if (q.keyword == "GET_BOOL")
            return std::string("y");
        return std::nullopt;
    };
    return call;
}

GpgCall editKeyCall(const std::string& fingerprint, std::function<std::string()> next,
                    PromptHandler others) {
    GpgCall call;
    call.args = {"--edit-key", "--", fingerprint};
    // Once "save" is given, a further prompt goes unanswered: nothing is saved twice.
    auto saved = std::make_shared<bool>(false);
    call.onPrompt = [saved, next = std::move(next), others = std::move(others)](
                        const StatusLine& q, const StatusLog& log) -> std::optional<SecretText> {
        if (q.keyword == "GET_LINE" && questionName(q) == "keyedit.prompt") {
            if (*saved)
                return std::nullopt;
            std::string command = next();
            if (command.empty()) {
                *saved = true;
                return std::string("save");
            }
            return command;
        }
        return others(q, log);
    };
    return call;
}

std::function<std::string()> inTurn(std::vector<std::string> commands) {
    auto queue = std::make_shared<std::deque<std::string>>(commands.begin(), commands.end());
    return [queue]() {
        if (queue->empty())
            return std::string();
        std::string next = queue->front();
        queue->pop_front();
        return next;
    };
}

std::vector<std::string> userIdRemoval(const std::vector<int>& userIds) {
    std::vector<std::string> commands;
    for (int n : userIds)
        commands.push_back("uid " + std::to_string(n));
    commands.push_back("deluid");
    return commands;
}

SignatureRemoval::SignatureRemoval(const std::vector<std::vector<bool>>& remove) : remove_(remove) {
    for (size_t u = 0; u < remove.size(); ++u) {
        bool any = false;
        for (bool b : remove[u])
            any = any || b;
        if (!any)
            continue;
        // Selecting the user id, deleting, then selecting it again clears
        // the selection for the next one.
        commands_.insert(commands_.end(), {"uid " + std::to_string(u + 1), "delsig",
                                           "uid " + std::to_string(u + 1)});
    }
}

std::string SignatureRemoval::nextCommand() {
    if (given_ == commands_.size())
        return std::string();
    std::string c = commands_[given_++];
    if (c == "delsig") {
        inDelsig_ = true;
        sigIndex_ = 0;
    } else if (c.rfind("uid ", 0) == 0 && !inDelsig_) {
        currentUid_ = static_cast<size_t>(std::stoul(c.substr(4))) - 1;
    } else {
        inDelsig_ = false;
    }
    return c;
}

bool SignatureRemoval::removes(const std::string& question) {
    if (question == "keyedit.delsig.selfsig" || question.rfind("keyedit.delsig.", 0) != 0)
        return false;
    const auto& decisions = remove_[currentUid_];
    bool yes = sigIndex_ < decisions.size() && decisions[sigIndex_];
    ++sigIndex_;
    return yes;
}

} // namespace pgpengine
