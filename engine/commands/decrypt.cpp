// Reading PGP files: decrypting, checking signatures (attached and
// detached), -p (the sender's file name), -m (the screen only), -d (keep the
// signature) and -b (split off the signature certificate).
#include "engine/backend/diagnostics.h"
#include "engine/commands/armorfiles.h"
#include "engine/commands/commands.h"
#include "engine/commands/pgp2.h"
#include "engine/commands/plaintext.h"
#include "engine/commands/exitcodes.h"
#include "engine/commands/keyring.h"
#include "engine/commands/keys/keys.h"
#include "engine/commands/messages.h"
#include "engine/commands/output.h"
#include "engine/commands/sigcheck.h"
#include "engine/io/files.h"
#include "engine/io/temporaries.h"
#include "engine/io/wipe.h"
#include "engine/io/naming.h"
#include "engine/io/pager.h"
#include "engine/io/streamedinput.h"
#include "engine/keys/keyformat.h"
#include "engine/packets/armor.h"
#include "engine/packets/armorparts.h"
#include "engine/packets/inspect.h"
#include "engine/packets/packets.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgpengine {

namespace {

// A clear signature's armoured block is small; more is not one.
const size_t kMaxSignatureBlock = 1 << 20;

void reportFailure(Session& s, int code, const GpgResult& r) {
    if (code == kExitPublicKeyDecryption && !r.log.badPassphrase())
        s.say("\nYou do not have the secret key needed to decrypt this file.\n");
    else if (code == kExitPublicKeyDecryption || code == kExitConventionalDecryption)
        sayBadPassphrase(s);
    else if (mentionsWriteFailure(r.errors))
        s.say("\nError: the plaintext could not be written.\n");
    else if (!gpgEndedBySignal(r))
        s.say("\nError: the file is damaged or not a PGP file.\n");
    reportGpgFailure(s, r);
}

const char* armorDamageText(ArmorDamage damage) {
    switch (damage) {
    case ArmorDamage::CutOff:
        return messages::kArmorCutOff;
    case ArmorDamage::BadPart:
        return messages::kArmorBadPart;
    default:
        return messages::kArmorDamaged;
    }
}

// gpg checks the armour of a message as it reads it: the engine decodes it
// for PGP's own verdict only when gpg failed or read on past damage.
ArmorDamage armorDamaged(const InputFile& message, const GpgResult& r) {
    if (r.exitStatus == 0 && !mentionsDamagedArmor(r.errors))
        return ArmorDamage::None;
    ArmorDamage damage = armorDamage(message);
    // Of a stream gpg read the engine holds only the start, which ends early
    // whether the message did or not.
    const StreamedInput* stream = StreamedInput::find(message.path);
    if (damage == ArmorDamage::CutOff && stream && !stream->ended())
        return ArmorDamage::None;
    return damage;
}

// Runs gpg on `input` into a temporary file beside `near`; `armored` is the
// user's message when `input` is it and gpg reads its armour.
Plain decryptToTemp(Session& s, const std::string& input, const std::string& near, bool unwrap,
                    const InputFile* armored = nullptr) {
    Plain p;
    auto temp = makeTempBeside(near);
    if (!temp) {
        s.say("\nCannot write a file in the directory of '" + near + "'.\n");
        p.code = kExitUnknownFile;
        return p;
    }
    p.temp = *temp;
    p.result = s.reader().decrypt(input, p.temp, unwrap);
    if (!gpgStarted(s, p.result)) {
        discardTemp(p.temp);
        p.code = kExitGeneric;
        return p;
    }
    if (ArmorDamage damage = armored ? armorDamaged(*armored, p.result) : ArmorDamage::None;
        damage != ArmorDamage::None) {
        discardTemp(p.temp);
        s.say(messages::damagedArmor(s.inputName(armored->name), armorDamageText(damage)));
        p.damagedArmor = true;
        p.code = kExitInvalidFile;
        return p;
    }
    p.embedded = embeddedFileName(p.result.log);
    p.eyesOnly = p.embedded == "_CONSOLE";
    p.code = decryptExitCode(p.result.log, p.result.exitStatus, s.console.batch());
    if (unwrap && p.result.exitStatus == 0)
        p.code = kExitOk; // the signature is left for later
    // Whatever the signature said, a plaintext gpg could not write is lost.
    if (p.result.exitStatus != 0 && mentionsWriteFailure(p.result.errors))
        p.code = kExitUnknownFile;
    bool failed = p.code == kExitPublicKeyDecryption || p.code == kExitConventionalDecryption ||
                  p.code == kExitUnknownFile || p.code == kExitSignatureCheck;
    if (failed) {
        discardTemp(p.temp);
        reportFailure(s, p.code, p.result);
    }
    return p;
}

// Writes what `in` yields into the file at `path`, block by block.
bool copyToFile(ByteSource& in, const std::string& path) {
    int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    char buf[65536];
    bool ok = true;
    while (size_t got = in.read(buf, sizeof buf))
        if (!(ok = writeFully(out, buf, got)))
            break;
    return ::close(out) == 0 && ok && !in.failed();
}

bool failedCode(int code) {
    return code != kExitOk && code != kExitInvalidFile;
}

// Whether the run ends with this decryption: it failed, or found the armour damaged.
bool stops(const Plain& p) {
    return p.damagedArmor || failedCode(p.code);
}

bool smallEnoughForASignature(const std::string& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) <= kMaxSignatureBlock;
}

// An encrypted detached signature (-esb) decrypts to the signature alone.
bool holdsDetachedSignature(const std::string& file) {
    if (!smallEnoughForASignature(file))
        return false;
    FileSource data(file);
    return classify(data) == Content::DetachedSignature;
}

// Unwrapped (-d, -b), such a message is the signature as literal data: read
// out (no key needed), it is the signature; nullopt for anything else.
std::optional<Plain> unwrappedSignature(Session& s, const Plain& unwrapped) {
    if (!smallEnoughForASignature(unwrapped.temp))
        return std::nullopt;
    FileSource data(unwrapped.temp);
    if (classify(data) != Content::Literal)
        return std::nullopt;
    Plain inner = decryptToTemp(s, unwrapped.temp, "./x", false);
    if (failedCode(inner.code))
        return std::nullopt;
    if (holdsDetachedSignature(inner.temp))
        return inner;
    discardTemp(inner.temp);
    return std::nullopt;
}

// Such a signature is checked against its data file, which is never written.
int checkDecryptedSignature(Session& s, const InputFile& in, Plain& p) {
    int code = checkDetached(s, in, p.temp);
    discardTemp(p.temp);
    return code;
}

std::string nearTarget(Session& s) {
    return s.settings.output && *s.settings.output != "-" ? *s.settings.output : std::string("./x");
}

// "File is encrypted..." or, for a pass phrase only, "File is
// conventionally encrypted."
void announceEncryption(Session& s, const InputFile& in) {
    if (in.content == Content::Encrypted)
        s.note(conventionallyEncrypted(in) ? messages::kConventionalFile
                                           : messages::kEncryptedFile);
}

int decryptPlain(Session& s, const InputFile& in) {
    announceEncryption(s, in);
    Plain p = decryptToTemp(s, in.path, nearTarget(s), false, &in);
    if (stops(p))
        return p.code;
    if (holdsDetachedSignature(p.temp))
        return checkDecryptedSignature(s, in, p);
    reportSignature(s, p.result.log);
    return withBatchSignatureReason(s, placePlaintext(s, in, p));
}

// -d: decrypt only, leaving the signed message as it is.
int decryptKeepSignature(Session& s, const InputFile& in) {
    Plain p;
    if (in.content == Content::Encrypted) {
        announceEncryption(s, in);
        p = decryptToTemp(s, in.path, nearTarget(s), true, &in);
        if (stops(p))
            return p.code;
        // The signature itself is written only where -o asks for it.
        if (!s.settings.output)
            if (auto signature = unwrappedSignature(s, p)) {
                discardTemp(p.temp);
                return checkDecryptedSignature(s, in, *signature);
            }
    } else {
        auto temp = makeTempBeside(nearTarget(s));
        if (!temp) {
            reportWriteFailure(s, nearTarget(s));
            return kExitUnknownFile;
        }
        FileSource file(in.path);
        auto binary = openBinary(in);
        if (!copyToFile(in.clearSigned ? static_cast<ByteSource&>(file) : *binary, *temp)) {
            discardTemp(*temp);
            reportWriteFailure(s, s.settings.output ? *s.settings.output
                                                    : plaintextName(s.inputName(in.name)));
            return kExitUnknownFile;
        }
        p.temp = *temp;
    }
    // Nothing checked the signature: in batch mode that is no good signature.
    p.code = withBatchSignatureReason(s, s.console.batch() ? kExitInvalidFile : kExitOk);
    FileSource result(p.temp);
    if (classify(result) == Content::SignedMessage)
        s.note("\nThis file has a signature, which will be left in place.\n");
    if (s.settings.screenOnly)
        return showAndOfferSave(s, p, plaintextName(s.inputName(in.name)));
    OutputFile out(s);
    out.adopt(p.temp);
    if (!out.choose(s.settings.output ? *s.settings.output : plaintextName(s.inputName(in.name))))
        return kExitGeneric;
    if (!out.publish())
        return kExitUnknownFile;
    out.announce(messages::kPlaintextFile);
    return p.code;
}

// -b: the plaintext and, beside it, the signature certificate.
int detachSignature(Session& s, const InputFile& in) {
    TempDir work;
    std::string signedFile = in.path;
    std::string signatures;
    if (in.content == Content::Encrypted) {
        // One unlocking only: unwrap, then read the signed message.
        announceEncryption(s, in);
        Plain unwrapped = decryptToTemp(s, in.path, work.file("x"), true, &in);
        if (stops(unwrapped))
            return unwrapped.code;
        if (auto signature = unwrappedSignature(s, unwrapped)) {
            discardTemp(unwrapped.temp);
            return checkDecryptedSignature(s, in, *signature);
        }
        signedFile = unwrapped.temp;
        FileSource file(signedFile);
        signatures = signaturePackets(file);
    } else if (in.clearSigned) {
        signatures = findArmorInFile(in.path, "SIGNATURE", kMaxSignatureBlock).value_or("");
    } else {
        signatures = signaturePackets(*openBinary(in));
    }
    Plain p = decryptToTemp(s, signedFile, nearTarget(s), false);
    if (failedCode(p.code))
        return p.code;
    reportSignature(s, p.result.log);
    if (signatures.empty())
        s.say("\nThis file has no signature.\n");
    std::string textName = chooseName(s, in, p);
    bool senderNamed = nameFromSender(s, in, p);
    std::string placed;
    int code = withBatchSignatureReason(s, placePlaintext(s, in, p, &placed));
    if (signatures.empty() || failedCode(code))
        return code;
    if (!placed.empty() && placed != "-") {
        textName = placed;
        senderNamed = false; // the user has seen and accepted this name
    }
    OutputFile certificate(s);
    if (!certificate.choose(
            outputName(textName == "-" ? stripPgpExtension(s.inputName(in.name)) : textName,
                       OutputKind::Signature),
            senderNamed))
        return kExitGeneric;
    s.note("\nWriting signature certificate to '" + certificate.name() + "'\n");
    if (!certificate.makeTemporary() || !certificate.fill(signatures) || !certificate.publish())
        return kExitUnknownFile;
    return code;
}

int offerKeyFile(Session& s, const InputFile& in) {
    KeyQuery q = findKeys(s, Ring{Ring::File, in.path, in.path}, "");
    if (!q.started)
        return kExitGeneric;
    const auto& keys = q.keys;
    s.say("\nKey ring: '" + s.inputName(in.name) + "'\n" + listingHeader());
    for (const auto& k : keys)
        s.say(formatKey(k, false, false, false));
    if (!s.console.confirm("\nDo you want to add this keyfile to keyring 'pubring.pgp' (y/N)? ",
                           false))
        return kExitOk;
    return addKeyFile(s, in.path, s.home.defaultRing());
}

// KEEPBINARY: the binary form of an armoured message is kept beside it.
void keepBinary(Session& s, const InputFile& in) {
    if (!in.armored || in.content == Content::KeyFile)
        return;
    auto name = confirmOutput(s, outputName(s.inputName(in.name), OutputKind::Cipher));
    if (!name || *name == "-")
        return;
    auto temp = makeTempBeside(*name);
    auto binary = openBinary(in);
    bool copied = temp && copyToFile(*binary, *temp);
    if (temp && !copied)
        discardTemp(*temp);
    if (copied && deliver(s, *temp, *name))
        s.note("\n" + std::string(messages::kCiphertextFile) + *name + "\n");
    else
        reportWriteFailure(s, *name);
}

// Whether gpg alone reads the armour of `in`, the engine only its first
// packets: decrypting, or reading a signed message whole. Key files,
// signatures, KEEPBINARY and the signed message -d keeps or -b splits are
// decoded by the engine itself, and checked before anything is done with them.
bool gpgReadsArmor(const Session& s, const InputFile& in) {
    if (!in.armored || s.settings.keepBinary)
        return false;
    if (in.content == Content::Encrypted)
        return true;
    bool wholeMessage = in.content == Content::SignedMessage || in.content == Content::Literal;
    return wholeMessage && !s.settings.detached && !s.settings.decryptOnly;
}

// Whether `in` is read by a single run of gpg (decrypting, or reading a
// signed message whole) on the side of newer keys, so that it may stream.
bool streamsToGpg(Session& s, const InputFile& in) {
    bool message = in.content == Content::Encrypted || in.content == Content::SignedMessage ||
                   in.content == Content::Literal;
    int bits = 0;
    return message && !s.settings.keepBinary && !s.settings.detached && !s.settings.decryptOnly &&
           (!in.armored || gpgReadsArmor(s, in)) && !readByPgp2Keys(s, in, bits);
}

// One message (or key file, or signature): `path` is read, `name` is how
// the user knows it.
int readOne(Session& s, const std::string& path, const std::string& name) {
    InputFile in = inspect(path);
    in.name = name;
    // Only a message gpg decrypts or reads whole streams to it; what the
    // engine reads itself, or gpg more than once, is read whole first.
    if (inputStreams(path) && !streamsToGpg(s, in)) {
        if (!inputReadWhole(s, path))
            return kExitUnknownFile;
        in = inspect(path);
        in.name = name;
    }
    if (ArmorDamage damage = gpgReadsArmor(s, in) ? ArmorDamage::None : armorDamage(in);
        damage != ArmorDamage::None) {
        s.say(messages::damagedArmor(s.inputName(in.name), armorDamageText(damage)));
        return kExitInvalidFile;
    }
    int pgp2Bits = 0;
    s.pgp2Input = readByPgp2Keys(s, in, pgp2Bits);
    if (s.pgp2Input)
        notePgp2Weakness(s, pgp2Bits);
    switch (in.content) {
    case Content::Unknown:
        s.say("\nError: '" + s.inputName(in.name) +
              "' is not a ciphertext, signature, or key file.\n");
        return kExitUnknownFile;
    case Content::KeyFile:
        return offerKeyFile(s, in);
    case Content::DetachedSignature:
        return checkDetached(s, in);
    default:
        break;
    }
    if (s.settings.keepBinary)
        keepBinary(s, in);
    if (s.settings.detached)
        return detachSignature(s, in);
    if (s.settings.decryptOnly)
        return decryptKeepSignature(s, in);
    return decryptPlain(s, in);
}

// The bytes [begin, end) of the file at `from` into the new file `to`, a
// block at a time.
bool copyRange(const std::string& from, std::pair<uint64_t, uint64_t> range,
               const std::string& to) {
    FileSource in(from);
    if (!in.isOpen() || !in.seekTo(range.first))
        return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        return false;
    std::vector<char> block(65536);
    bool ok = true;
    for (uint64_t left = range.second - range.first; ok && left > 0;) {
        size_t got =
            in.read(block.data(), static_cast<size_t>(std::min<uint64_t>(left, block.size())));
        ok = got > 0 && writeFully(out, block.data(), got);
        left -= got;
    }
    return ::close(out) == 0 && ok;
}

// The name block `n` (from 1) of `name` is known by: letter.asc gives
// letter.asc, letter.2.asc, letter.3.asc ...
std::string blockName(const std::string& name, size_t n) {
    if (n == 1)
        return name;
    std::string suffix = "." + std::to_string(n);
    if (!hasPgpExtension(name))
        return name + suffix;
    return name.substr(0, name.size() - 4) + suffix + name.substr(name.size() - 4);
}

} // namespace

int runDecrypt(Session& s) {
    int status = kExitOk;
    auto path = commandInputToRead(s, true, status);
    if (!path)
        return status;
    // A pipe's copy is known by the pipe's name; standard input's by its own.
    std::string name = s.settings.filter ? *path : s.inputName(*path);
    s.namesTaken.push_back(*path);
    // Only a text of armour is read whole, and only when it is a message in
    // parts or holds several blocks; anything else streams from the file.
    // A text of several blocks, or of parts, is read whole.
    if (inputStreams(*path) && armorNeedsTakingApart(*path) && !inputReadWhole(s, *path))
        return kExitUnknownFile;
    if (!armorNeedsTakingApart(*path))
        return readOne(s, *path, name);
    if (holdsFirstArmorPart(*path)) {
        TempDir work;
        const std::string joined = work.file("joined.asc");
        if (!work.ok() || !joinArmorPartFiles(s, name, *path, joined))
            return kExitInvalidFile;
        return readOne(s, joined, partStem(name) + ".asc");
    }
    std::vector<std::pair<uint64_t, uint64_t>> blocks;
    {
        FileSource text(*path);
        blocks = armorBlockSpans(text);
    }
    if (blocks.empty())
        return readOne(s, *path, name);
    // A saved mail may hold several messages, keys and signatures: each
    // block is read in turn, from a file of its own.
    TempDir work;
    int code = kExitOk;
    for (size_t n = 1; n <= blocks.size(); ++n) {
        if (blocks.size() > 1)
            s.say("\nBlock " + std::to_string(n) + " of " + std::to_string(blocks.size()) +
                  " in '" + s.inputName(*path) + "':\n");
        std::string file = work.file("block" + std::to_string(n) + ".asc");
        if (!copyRange(*path, blocks[n - 1], file)) {
            reportWriteFailure(s, file);
            return kExitUnknownFile;
        }
        int one = readOne(s, file, blockName(name, n));
        if (code == kExitOk)
            code = one;
    }
    return code;
}

} // namespace pgpengine
