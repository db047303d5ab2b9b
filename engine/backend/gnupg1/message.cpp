// Messages as PGP 2.6.3 wrote them: the literal data, after its signature
// when signed, compressed (ZIP), and encrypted when there are recipients.
// GnuPG 1.4 in its old-style mode compresses nothing it encrypts, and it
// writes a signature after the data, with or without a one-pass packet
// before it; no option of its gives PGP 2.x's order. So the message is put
// together here: gpg1 makes a detached signature, the engine the literal
// packet after it (literalsource.h) and the compressed packet around the
// two (zipcompression.h), and a --no-literal run of gpg1 that armours or
// encrypts given bytes as they are reads them as they are made, with no
// file between the steps.
#include "engine/backend/gnupg1/backend.h"

#include "engine/backend/gnupg1/literalsource.h"
#include "engine/backend/gnupg1/options.h"
#include "engine/backend/gnupg1/zipcompression.h"
#include "engine/backend/gpgcalls.h"

#include <vector>

namespace pgpengine {
namespace {

// A call that takes its standard input as the message's bytes: no literal
// packet is put around them.
GpgCall bytesAsTheyAre(std::vector<std::string> args) {
    GpgCall call;
    call.args = {"--no-literal"};
    call.args.insert(call.args.end(), args.begin(), args.end());
    call.args.insert(call.args.end(), {"--", "-"});
    return call;
}

void prepend(std::vector<std::string>& args, const std::vector<std::string>& front) {
    args.insert(args.begin(), front.begin(), front.end());
}

// A step's result with the status lines and messages of the steps before
// it in front, so that what the signing said (the signature made, the pass
// phrase) is read with the rest.
GpgResult after(const GpgResult& before, GpgResult step) {
    StatusLog all = before.log;
    for (const auto& line : step.log.lines())
        all.add(line);
    step.log = all;
    step.errors = before.errors + step.errors;
    return step;
}

bool failed(const GpgResult& r) {
    return !r.started || r.exitStatus != 0;
}

// The name the literal data bears: gpg1's for what is only to be shown, the
// input's base name otherwise.
std::string literalName(const std::string& input, bool eyesOnly) {
    return eyesOnly ? "_CONSOLE" : input.substr(input.find_last_of('/') + 1);
}

} // namespace

// The detached signature of the input, made as PGP 2.x made it, on gpg1's
// standard output.
GpgCall Gnupg1Backend::detachedSignature(const Pgp2Message& m, bool text) {
    SignRequest detached;
    detached.input = m.input;
    detached.output = "-";
    detached.signer = m.signer;
    detached.form = SignForm::Detached;
    detached.text = text;
    GpgCall sign = signCall(detached);
    sign.captureOutput = true;
    prepend(sign.args, pgp2FormOptions());
    return sign;
}

// The message's last step, reading the signature and the literal packet
// (compressed or not) on its standard input: encrypted to its recipients, or only stored
// (armoured when asked) when it is signed alone.
GpgCall Gnupg1Backend::lastStep(const Pgp2Message& m) {
    GpgCall last;
    if (!m.recipients.empty()) {
        EncryptRequest encrypt;
        encrypt.input = "-";
        encrypt.output = m.output;
        encrypt.recipients = m.recipients;
        encrypt.armor = m.armor;
        last = encryptCall(encrypt);
        prepend(last.args, {"--no-literal", "-z", "0"});
    } else {
        std::vector<std::string> args = {"--yes", "-z", "0", "-o", m.output};
        if (m.armor)
            args.push_back("--armor");
        args.push_back("--store");
        last = bytesAsTheyAre(args);
    }
    prepend(last.args, pgp2FormOptions());
    return last;
}

GpgResult Gnupg1Backend::pgp2Message(const Pgp2Message& m) {
    // "For your eyes only" is text, and signed as text.
    bool text = m.text || m.eyesOnly;

    GpgResult sofar;
    std::string signature;
    if (!m.signer.empty()) {
        sofar = unlocking(detachedSignature(m, text));
        if (failed(sofar))
            return sofar;
        signature.swap(sofar.output);
        if (signature.empty())
            return refused("writing the message failed: its signature could not be read");
    }
    LiteralSource literal(m.input, literalName(m.input, m.eyesOnly), text, std::move(signature));
    if (!literal.why().empty())
        return refused("writing the message failed: " + literal.why());

    ZipCompression zip(literal);
    GpgCall last = lastStep(m);
    last.source = style_.compress ? static_cast<InputSource*>(&zip) : &literal;
    GpgResult made = after(sofar, gpg().run(last));
    if (failed(made))
        return made;
    if (!literal.why().empty())
        return refused("writing the message failed: " + literal.why());
    if (zip.failed())
        return refused("writing the message failed: it could not be compressed");
    return made;
}

} // namespace pgpengine
