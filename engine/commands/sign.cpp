// Signing files: signed messages, clear-signed text and detached signatures.
#include "engine/commands/commands.h"
#include "engine/commands/pgp2.h"
#include "engine/commands/exitcodes.h"
#include "engine/commands/keyring.h"
#include "engine/commands/messages.h"
#include "engine/commands/output.h"
#include "engine/io/textcheck.h"
#include "engine/io/naming.h"

namespace pgpengine {

int runSign(Session& s) {
    const Settings& cmd = s.settings;
    int status = kExitOk;
    auto input = commandInputToRead(s, false, status);
    if (!input)
        return status;
    const std::string name = s.inputName(*input);
    bool detached = cmd.detached;
    bool armor = cmd.armor;
    bool text = cmd.textMode;
    if (text) {
        if (!fileLooksLikeText(*input)) {
            s.say(messages::notPureText(name));
            text = false;
        }
    }
    bool clear = armor && text && cmd.clearSig && !detached;
    auto signer = chooseSigner(s);
    if (!signer)
        return kExitSigning;
    OutputKind kind = armor      ? OutputKind::Armor
                      : detached ? OutputKind::Signature
                                 : OutputKind::Cipher;
    OutputFile out(s);
    if (armor)
        out.splitArmor(cmd.armorLines);
    if (!out.choose(cmd.output ? *cmd.output : outputName(name, kind)))
        return kExitGeneric;
    if (!out.makeTemporary())
        return kExitSigning;

    s.note("\nA secret key is required to make a signature. \n");
    SignRequest request;
    request.input = *input;
    request.output = out.temporary();
    request.signer = signer->fingerprint;
    request.form = clear ? SignForm::Clear : detached ? SignForm::Detached : SignForm::Attached;
    request.armor = armor;
    request.text = text;
    if (signer->isPgp2())
        notePgp2Weakness(s, signer->bits);
    // GnuPG 1.4 makes PGP 2.x's signatures in several runs over the input.
    if (signer->isPgp2() && !inputReadWhole(s, *input))
        return kExitUnknownFile;
    GpgResult r = s.sideOf(*signer).sign(request);
    if (out.gpgCouldNotWrite(r))
        return kExitSigning;
    int code = signingExitCode(s, r);
    if (code != kExitOk)
        return code;
    if (!out.publish())
        return kExitSigning;
    out.announce(clear                ? messages::kClearSignatureFile
                 : detached || !armor ? messages::kSignatureFile
                                      : messages::kArmorFile);
    return kExitOk;
}

} // namespace pgpengine
