// Public-key and conventional encryption.
#include "engine/commands/commands.h"
#include "engine/commands/pgp2.h"
#include "engine/commands/exitcodes.h"
#include "engine/commands/keyring.h"
#include "engine/commands/messages.h"
#include "engine/commands/output.h"
#include "engine/io/temporaries.h"
#include "engine/io/textcheck.h"
#include "engine/io/secret.h"
#include "engine/io/naming.h"
#include "engine/keys/keyformat.h"
#include "engine/keys/lookup.h"

namespace pgpengine {
namespace {

// The recipients that may be used: unknown ones are skipped, keys that are
// not certified need the user's consent, as in PGP 2.x.
std::vector<KeyInfo> chooseRecipients(Session& s, const std::vector<std::string>& names) {
    std::vector<KeyInfo> chosen;
    s.note("\n\nRecipients' public key(s) will be used to encrypt. \n");
    for (const auto& name : names) {
        KeyQuery q = findKeys(s, s.home.defaultRing(), name);
        const KeyInfo* key = pickRecipient(q.keys);
        if (!key && !q.keys.empty() && !q.keys.front().canEncrypt()) {
            s.say("\nThe key matching userid '" + name +
                  "' can only sign: it cannot encrypt.\n"
                  "This user will not be able to decrypt this message.\n");
            continue;
        }
        if (!key) {
            s.say("\nCannot find the public key matching userid '" + name +
                  "'\n"
                  "This user will not be able to decrypt this message.\n");
            continue;
        }
        s.note(describeKey(*key));
        if (!key->fullyValid() && !s.console.batch()) {
            s.say(std::string(messages::kUncertified) + ": \"" + key->primaryUserId() + "\".\n");
            if (!s.console.confirm("\nAre you sure you want to use this public key (y/N)? ", false))
                continue;
        }
        chosen.push_back(*key);
    }
    return chosen;
}

// ENCRYPTTOSELF: the user's own key (-u, else MYNAME, else the newest
// secret key) joins the recipients, so the sender can read the message too.
void addOwnKey(Session& s, std::vector<KeyInfo>& recipients) {
    auto own = chooseSigner(s);
    const KeyInfo* key = nullptr;
    KeyQuery q;
    if (own) {
        for (const auto& k : recipients)
            if (k.fingerprint == own->fingerprint)
                return;
        q = findKeys(s, s.home.defaultRing(), own->fingerprint);
        key = pickRecipient(q.keys);
    }
    if (!key) {
        s.say("\nENCRYPTTOSELF: no public key of your own can be used;\n"
              "the message is not encrypted to you.\n");
        return;
    }
    if (key->isPgp2() != recipients.front().isPgp2()) {
        s.say("\nENCRYPTTOSELF: your key and the recipients' are of different kinds\n"
              "(PGP 2.x and newer); the message is not encrypted to you.\n");
        return;
    }
    s.note(describeKey(*key));
    recipients.push_back(*key);
}

// The size of the smallest of `keys`.
int smallestKey(const std::vector<KeyInfo>& keys) {
    int bits = 0;
    for (const auto& k : keys)
        if (bits == 0 || (k.bits > 0 && k.bits < bits))
            bits = k.bits;
    return bits;
}

struct Plan {
    std::string input; // the file read
    std::string name;  // the input as the user named it
    bool signing = false;
    bool detached = false;
    bool armor = false;
    bool text = false;
    bool eyesOnly = false;
};

// The text-mode checks of "t" and "m"; false when the run must stop.
bool checkTextMode(Session& s, Plan& p, int& exitCode) {
    if (!p.text && !p.eyesOnly)
        return true;
    if (fileLooksLikeText(p.input))
        return true;
    if (p.eyesOnly) {
        s.say("\nOnly text files may be sent as display-only.\n");
        exitCode = kExitInvalidFile;
        return false;
    }
    s.say(messages::notPureText(p.name));
    p.text = false;
    return true;
}

// The input and the message's form as the command line asks; false, with
// `exitCode` set, when the run must stop.
bool makePlan(Session& s, bool signing, Plan& p, int& exitCode) {
    const Settings& cmd = s.settings;
    auto input = commandInputToRead(s, false, exitCode);
    if (!input)
        return false;
    p.input = *input;
    p.name = s.inputName(*input);
    p.signing = signing;
    p.detached = signing && cmd.detached;
    p.armor = cmd.armor;
    p.text = cmd.textMode;
    p.eyesOnly = cmd.screenOnly && !p.detached;
    return checkTextMode(s, p, exitCode);
}

// Signs `input` into a detached signature at `sigPath` (first step of -esb).
int detachSign(Session& s, const KeyInfo& signer, const std::string& input,
               const std::string& sigPath, bool text) {
    SignRequest request;
    request.input = input;
    request.output = sigPath;
    request.signer = signer.fingerprint;
    request.form = SignForm::Detached;
    request.text = text;
    return signingExitCode(s, s.sideOf(signer).sign(request));
}

std::string cipherLabel(bool armor) {
    return armor ? messages::kArmorFile : messages::kCiphertextFile;
}

} // namespace

namespace {

// The recipients' keys (asked for when none are named), with the user's own
// for ENCRYPTTOSELF, all of one kind; empty, with `code` set, when the
// message cannot be made for them.
std::vector<KeyInfo> messageRecipients(Session& s, const Plan& p,
                                       const std::optional<KeyInfo>& signer, int& code) {
    const Settings& cmd = s.settings;
    code = kExitPublicKeyEncryption;
    std::vector<std::string> names(cmd.operands.begin() + cmd.afterInput(), cmd.operands.end());
    if (names.empty()) {
        auto typed = s.console.ask("\nA user ID is required to select the recipient's public key. "
                                   "\nEnter the recipient's user ID: ");
        if (typed && !typed->empty())
            names.push_back(*typed);
    }
    std::vector<KeyInfo> recipients = chooseRecipients(s, names);
    if (recipients.empty()) {
        s.say("\nNo usable recipients: nothing encrypted.\n");
        return {};
    }
    if (cmd.encryptToSelf)
        addOwnKey(s, recipients);
    // PGP 2.x keys and newer ones cannot share a message: each kind reads
    // only what its own side writes.
    std::vector<KeyInfo> involved = recipients;
    if (signer)
        involved.push_back(*signer);
    if (std::string mixed = mixedKeys(involved); !mixed.empty()) {
        s.say("\nCannot make one message for both PGP 2.x keys and newer keys: " + mixed +
              "; send them separate messages.\n");
        return {};
    }
    if (recipients.front().isPgp2())
        notePgp2Weakness(s, smallestKey(involved));
    // GnuPG 1.4 makes PGP 2.x's messages in several runs over the input.
    if (recipients.front().isPgp2() && !inputReadWhole(s, p.input)) {
        code = kExitUnknownFile;
        return {};
    }
    code = kExitOk;
    return recipients;
}

// What the encrypting run came to, as PGP's exit code; a failure is said.
int encryptionOutcome(Session& s, const GpgResult& r, OutputFile& out,
                      const EncryptRequest& request) {
    if (!gpgStarted(s, r))
        return kExitGeneric;
    if (out.gpgCouldNotWrite(r))
        return kExitPublicKeyEncryption;
    int code = encryptExitCode(r.log, r.exitStatus, !request.signer.empty());
    if (code != kExitOk) {
        if (code == kExitSigning && r.log.badPassphrase())
            sayBadPassphrase(s);
        else
            s.say(code == kExitSigning ? messages::kSigningError : "\nEncryption error.\n");
        reportGpgFailure(s, r);
    }
    return code;
}

} // namespace

int runEncrypt(Session& s) {
    const Settings& cmd = s.settings;
    Plan p;
    int code = kExitOk;
    if (!makePlan(s, cmd.sign, p, code))
        return code;

    std::optional<KeyInfo> signer;
    if (p.signing && !(signer = chooseSigner(s)))
        return kExitSigning;
    std::vector<KeyInfo> recipients = messageRecipients(s, p, signer, code);
    if (recipients.empty())
        return code;

    OutputKind kind = p.armor      ? OutputKind::Armor
                      : p.detached ? OutputKind::Signature
                                   : OutputKind::Cipher;
    OutputFile out(s);
    if (p.armor)
        out.splitArmor(cmd.armorLines);
    if (!out.choose(cmd.output ? *cmd.output : outputName(p.name, kind)))
        return kExitGeneric;
    if (!out.makeTemporary())
        return kExitPublicKeyEncryption;

    TempDir work;
    EncryptRequest request;
    request.input = p.input;
    request.output = out.temporary();
    request.armor = p.armor;
    request.text = p.text && !p.detached;
    request.eyesOnly = p.eyesOnly;
    for (const auto& k : recipients)
        request.recipients.push_back(k.fingerprint);
    if (p.detached) {
        // -esb: only the signature is encrypted; the data is not included.
        request.input = work.file("signature");
        int signCode = detachSign(s, *signer, p.input, request.input, p.text);
        if (signCode != kExitOk)
            return signCode;
    } else if (p.signing) {
        request.signer = signer->fingerprint;
    }

    code = encryptionOutcome(s, s.sideOf(recipients.front()).encrypt(request), out, request);
    if (code != kExitOk)
        return code;
    if (!out.publish())
        return kExitPublicKeyEncryption;
    out.announce(cipherLabel(p.armor));
    if (cmd.wipe) {
        if (p.detached)
            s.say("\nFile '" + p.name + "' is kept: only its signature was encrypted.\n");
        else
            wipeInput(s, p.name, out.name());
    }
    return kExitOk;
}

int runConventional(Session& s) {
    const Settings& cmd = s.settings;
    Plan p;
    int code = kExitOk;
    if (!makePlan(s, false, p, code))
        return code;
    OutputFile out(s);
    if (p.armor)
        out.splitArmor(cmd.armorLines);
    if (!out.choose(cmd.output
                        ? *cmd.output
                        : outputName(p.name, p.armor ? OutputKind::Armor : OutputKind::Cipher)))
        return kExitGeneric;
    // PGPPASS never applies here: it unlocks secret keys only.
    auto pass =
        s.passphrases.forConventionalEncryption("\nYou need a pass phrase to encrypt the file. ");
    if (!pass) {
        s.say("\nError: no pass phrase given: nothing encrypted.\n");
        return kExitConventionalEncryption;
    }
    if (!out.makeTemporary())
        return kExitConventionalEncryption;
    ConventionalRequest request;
    request.input = p.input;
    request.output = out.temporary();
    request.passphrase = std::move(*pass);
    request.armor = p.armor;
    request.text = p.text;
    request.eyesOnly = p.eyesOnly;
    GpgResult r = s.backend.encryptConventional(request);
    request.passphrase.clear();
    if (out.gpgCouldNotWrite(r))
        return kExitConventionalEncryption;
    if (!gpgStarted(s, r) || r.exitStatus != 0) {
        s.say("\nEncryption error.\n");
        reportGpgFailure(s, r);
        return r.started ? kExitConventionalEncryption : kExitGeneric;
    }
    if (!out.publish())
        return kExitConventionalEncryption;
    out.announce(cipherLabel(p.armor));
    if (cmd.wipe)
        wipeInput(s, p.name, out.name());
    return kExitOk;
}

} // namespace pgpengine
