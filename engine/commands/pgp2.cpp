#include "engine/commands/pgp2.h"

#include "engine/commands/keyring.h"
#include "engine/packets/armor.h"
#include "engine/packets/inspect.h"
#include "engine/packets/packets.h"

namespace pgpengine {
namespace {

// A clear signature's armoured block is small; more is not one.
const size_t kMaxSignatureBlock = 1 << 20;

const char kGnupg1Missing[] =
    "\nPGP 2.x keys need GnuPG 1.4: install the Debian package gnupg1, whose\n"
    "program gpg1 must be reachable through PATH.\n";

// The key ids a message names: its session key packets' recipients and its
// signatures' issuers (version 3, as PGP 2.x wrote them, and one-pass).
std::vector<std::string> keyIdsNamed(const InputFile& in) {
    std::string signature;
    std::unique_ptr<ByteSource> binary;
    if (in.clearSigned) {
        signature = findArmorInFile(in.path, "SIGNATURE", kMaxSignatureBlock).value_or("");
        binary = std::make_unique<StringSource>(signature);
    } else {
        binary = openBinary(in);
    }
    std::vector<std::string> ids;
    auto packets =
        packetsTagged(*binary, {kTagPublicKeyEncrypted, kTagSignature, kTagOnePassSignature});
    for (const Packet& p : packets) {
        const std::string& b = p.body;
        if (p.tag == kTagPublicKeyEncrypted && b.size() >= 9)
            ids.push_back(upperHex(b.substr(1, 8)));
        else if (p.tag == kTagSignature && b.size() >= 15 && (b[0] == 2 || b[0] == 3))
            ids.push_back(upperHex(b.substr(7, 8)));
        else if (p.tag == kTagOnePassSignature && b.size() >= 12)
            ids.push_back(upperHex(b.substr(4, 8)));
    }
    return ids;
}

std::string names(const std::vector<const KeyInfo*>& keys) {
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i)
            out += i + 1 == keys.size() ? " and " : ", ";
        out += keys[i]->shortId() + " (" + keys[i]->primaryUserId() + ")";
    }
    return out;
}

} // namespace

void notePgp2Weakness(Session& s, int bits) {
    if (s.pgp2NoticeGiven)
        return;
    s.pgp2NoticeGiven = true;
    if (bits > 0)
        s.note("\nPGP 2.x key: " + std::to_string(bits) + "-bit RSA and MD5 are weak today.\n");
    else
        s.note("\nPGP 2.x message: IDEA and MD5 are weak today.\n");
}

void noteGpg1Missing(Session& s) {
    static bool said = false;
    if (!said)
        s.say(kGnupg1Missing);
    said = true;
}

namespace {

// The tag of the data's first packet; 0 when there is none.
int firstTag(const InputFile& in) {
    if (in.clearSigned)
        return 0;
    auto binary = openBinary(in);
    char first = 0;
    if (!binary || binary->read(&first, 1) != 1)
        return 0;
    const auto ctb = static_cast<unsigned char>(first);
    if (!(ctb & 0x80))
        return 0;
    return (ctb & 0x40) ? (ctb & 0x3f) : ((ctb >> 2) & 0x0f);
}

} // namespace

bool readByPgp2Keys(Session& s, const InputFile& in, int& bits) {
    bits = 0;
    if (firstTag(in) == kTagEncrypted)
        return true;
    std::vector<std::string> ids = keyIdsNamed(in);
    if (ids.empty() || !holdsPgp2Keys(s.home.publicRing()))
        return false;
    KeyQuery q = s.pgp2.listKeys(s.home.defaultRing(), "", ListMode::Keys);
    if (!q.started)
        noteGpg1Missing(s);
    for (const auto& key : q.keys)
        for (const auto& id : ids)
            if (key.keyId == id) {
                bits = key.bits;
                return true;
            }
    return false;
}

std::string mixedKeys(const std::vector<KeyInfo>& keys) {
    std::vector<const KeyInfo*> old, newer;
    for (const auto& k : keys)
        (k.isPgp2() ? old : newer).push_back(&k);
    if (old.empty() || newer.empty())
        return "";
    return names(old) + (old.size() == 1 ? " is a PGP 2.x key, " : " are PGP 2.x keys, ") +
           names(newer) + (newer.size() == 1 ? " is newer" : " are newer");
}

} // namespace pgpengine
