// Messages as PGP 2.6.3 wrote them: the literal data, after its signature
// when signed, compressed (ZIP), and encrypted when there are recipients.
// GnuPG 1.4 in its old-style mode compresses nothing it encrypts, and it
// writes a signature after the data, with or without a one-pass packet
// before it; no option of its gives PGP 2.x's order. So the message is put
// together here from the parts gpg1 does make: a detached signature, a
// literal packet, and --no-literal runs that compress, armour or encrypt
// given bytes as they are.
#include "engine/backend/gnupg1/backend.h"

#include "engine/backend/gnupg1/options.h"
#include "engine/backend/gpgcalls.h"
#include "engine/io/files.h"
#include "engine/io/temporaries.h"
#include "engine/io/wipe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace pgpengine {
namespace {

// `signature` (empty for none) and then the literal packet in the file
// `literal`, written to `out`. gpg1 writes a text-mode literal packet
// (whose length it learns only as it converts the line ends) with an
// old-format header of indeterminate length; PGP 2.x wrote every literal
// packet with its length, so such a packet gets a four-byte one. The data
// is copied in pieces: a large file is never held whole.
bool joinSignatureAndLiteral(const std::string& out, const std::string& signature,
                             const std::string& literal) {
    std::ifstream in(literal, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const auto size = static_cast<uint64_t>(in.tellg());
    in.seekg(0);
    std::string header;
    const int first = in.peek();
    const bool indeterminate = first != EOF && (first & 0xC0) == 0x80 && (first & 3) == 3;
    if (indeterminate && size - 1 <= 0xFFFFFFFFu) {
        in.get();
        header = static_cast<char>((first & ~3) | 2);
        for (int shift = 24; shift >= 0; shift -= 8)
            header += static_cast<char>(((size - 1) >> shift) & 0xFF);
    }
    int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (to < 0)
        return false;
    bool written = writeFully(to, signature.data(), signature.size()) &&
                   writeFully(to, header.data(), header.size());
    std::vector<char> piece(64 * 1024);
    while (written &&
           (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0))
        written = writeFully(to, piece.data(), static_cast<size_t>(in.gcount()));
    std::fill(piece.begin(), piece.end(), '\0');
    return ::close(to) == 0 && written && !in.bad();
}

// A call that takes `input` as the message's bytes: no literal packet is
// put around them.
GpgCall bytesAsTheyAre(std::vector<std::string> args, const std::string& input) {
    GpgCall call;
    call.args = {"--no-literal"};
    call.args.insert(call.args.end(), args.begin(), args.end());
    call.args.insert(call.args.end(), {"--", input});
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

// Compressed as PGP 2.x did (ZIP, 13-bit window), by 1.4 without its
// old-style option, which would leave the data as it is.
GpgCall compression(const std::string& joined, const std::string& packed) {
    return bytesAsTheyAre({"--yes", "--compress-algo", "1", "-o", packed, "--store"}, joined);
}

// Joins the signature and the literal packet into `joined`; the literal
// packet is wiped either way, and `joined` too when the join failed. Empty
// when it went well, otherwise why it did not.
std::string joinedOrWhy(const std::string& joined, const std::string& sigBytes,
                        const std::string& literal) {
    bool joinedWell = joinSignatureAndLiteral(joined, sigBytes, literal);
    wipeFile(literal);
    if (joinedWell)
        return "";
    int err = lastWriteError();
    wipeFile(joined);
    return std::string("writing the message failed: ") + std::strerror(err != 0 ? err : EIO);
}

} // namespace

// The detached signature of the input, made as PGP 2.x made it.
GpgCall Gnupg1Backend::detachedSignature(const Pgp2Message& m, const std::string& signature,
                                         bool text) {
    SignRequest detached;
    detached.input = m.input;
    detached.output = signature;
    detached.signer = m.signer;
    detached.form = SignForm::Detached;
    detached.text = text;
    GpgCall sign = signCall(detached);
    prepend(sign.args, pgp2FormOptions());
    return sign;
}

// The input as a literal packet, uncompressed, in the file `literal`.
GpgCall Gnupg1Backend::literalPacket(const Pgp2Message& m, const std::string& literal, bool text) {
    GpgCall store;
    store.args = {"--yes", "-z", "0", "-o", literal};
    if (text)
        store.args.push_back("--textmode");
    if (m.eyesOnly)
        store.args.push_back("--for-your-eyes-only");
    store.args.insert(store.args.end(), {"--store", "--", m.input});
    prepend(store.args, pgp2FormOptions());
    return store;
}

// The message's last step: encrypted to its recipients, or only stored
// (armoured when asked) when it is signed alone.
GpgCall Gnupg1Backend::lastStep(const Pgp2Message& m, const std::string& message) {
    GpgCall last;
    if (!m.recipients.empty()) {
        EncryptRequest encrypt;
        encrypt.input = message;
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
        last = bytesAsTheyAre(args, message);
    }
    prepend(last.args, pgp2FormOptions());
    return last;
}

GpgResult Gnupg1Backend::pgp2Message(const Pgp2Message& m) {
    TempDir work;
    if (!work.ok())
        return refused("writing the message failed: no room for temporary files");
    const std::string signature = work.file("signature"), literal = work.file("literal"),
                      joined = work.file("joined"), packed = work.file("packed");
    // "For your eyes only" is text, and signed as text.
    bool text = m.text || m.eyesOnly;

    GpgResult sofar;
    std::string sigBytes;
    if (!m.signer.empty()) {
        sofar = unlocking(detachedSignature(m, signature, text));
        if (failed(sofar))
            return sofar;
        sigBytes = readFile(signature).value_or("");
    }
    sofar = after(sofar, gpg().run(literalPacket(m, literal, text)));
    if (failed(sofar))
        return sofar;
    if (!m.signer.empty() && sigBytes.empty()) {
        wipeFile(literal);
        return refused("writing the message failed: its signature could not be read");
    }
    std::string why = joinedOrWhy(joined, sigBytes, literal);
    if (!why.empty())
        return refused(why);

    std::string message = joined;
    if (style_.compress) {
        sofar = after(sofar, gpg().run(compression(joined, packed)));
        wipeFile(joined);
        if (failed(sofar))
            return sofar;
        message = packed;
    }
    sofar = after(sofar, gpg().run(lastStep(m, message)));
    wipeFile(message);
    return sofar;
}

} // namespace pgpengine
