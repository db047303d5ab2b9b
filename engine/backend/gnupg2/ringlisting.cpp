#include "engine/backend/gnupg2/ringlisting.h"

#include "engine/packets/packets.h"
#include "engine/packets/sha1.h"

#include <cstdint>
#include <string_view>

namespace pgpengine {
namespace {

const int kTagPublicSubkey = 14;
const int kTagUserId = 13;
const int kTagTrust = 12;

// Longer than any real packet of its kind, and within what gpg reads (it
// refuses user IDs over 2 KB and fails the whole listing).
const size_t kMaxUserId = 1024;
const size_t kMaxKeyPacket = 8192;
const size_t kMaxSignature = 8192;

// Reads a packet body front to back; every read is checked against its end.
class BodyReader {
public:
    explicit BodyReader(std::string_view body) : body_(body) {}

    bool done() const { return pos_ == body_.size(); }
    bool byte(unsigned& out) {
        if (pos_ >= body_.size())
            return false;
        out = static_cast<unsigned char>(body_[pos_++]);
        return true;
    }
    bool number(int bytes, uint32_t& out) {
        out = 0;
        for (int i = 0; i < bytes; ++i) {
            unsigned b;
            if (!byte(b))
                return false;
            out = out << 8 | b;
        }
        return true;
    }
    bool skip(size_t n) {
        if (n > body_.size() - pos_)
            return false;
        pos_ += n;
        return true;
    }
    bool take(size_t n, std::string_view& out) {
        if (n > body_.size() - pos_)
            return false;
        out = body_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    // A multiprecision integer in its shortest form (its stated bit count
    // that of its value); its bit count.
    bool mpi(int& bits) {
        uint32_t stated;
        std::string_view value;
        if (!number(2, stated) || stated == 0 || !take((stated + 7) / 8, value))
            return false;
        unsigned top = static_cast<unsigned char>(value[0]);
        int topBits = 0;
        for (; top; top >>= 1)
            ++topBits;
        bits = static_cast<int>((value.size() - 1) * 8) + topBits;
        return bits == static_cast<int>(stated);
    }
    bool mpis(int count) {
        int bits;
        for (int i = 0; i < count; ++i)
            if (!mpi(bits))
                return false;
        return true;
    }

private:
    std::string_view body_;
    size_t pos_ = 0;
};

enum Algorithm {
    kRsa = 1,
    kRsaEncrypt = 2,
    kRsaSign = 3,
    kElgamal = 16,
    kDsa = 17,
    kEcdh = 18,
    kEcdsa = 19,
    kEddsa = 22,
};

// The curves GnuPG 2.2 lists, by the OID a key names, with the size it shows.
struct Curve {
    std::string_view oid;
    int bits;
    bool edwards;    // the EdDSA curve
    bool montgomery; // the ECDH-only curve
};

const Curve kCurves[] = {
    {std::string_view("\x2B\x06\x01\x04\x01\xDA\x47\x0F\x01", 9), 255, true, false},     // Ed25519
    {std::string_view("\x2B\x06\x01\x04\x01\x97\x55\x01\x05\x01", 10), 255, false, true}, // Curve25519
    {std::string_view("\x2A\x86\x48\xCE\x3D\x03\x01\x07", 8), 256, false, false},         // NIST P-256
    {std::string_view("\x2B\x81\x04\x00\x22", 5), 384, false, false},                     // NIST P-384
    {std::string_view("\x2B\x81\x04\x00\x23", 5), 521, false, false},                     // NIST P-521
    {std::string_view("\x2B\x24\x03\x03\x02\x08\x01\x01\x07", 9), 256, false, false},     // brainpoolP256r1
    {std::string_view("\x2B\x24\x03\x03\x02\x08\x01\x01\x0B", 9), 384, false, false},     // brainpoolP384r1
    {std::string_view("\x2B\x24\x03\x03\x02\x08\x01\x01\x0D", 9), 512, false, false},     // brainpoolP512r1
    {std::string_view("\x2B\x81\x04\x00\x0A", 5), 256, false, false},                     // secp256k1
};

// The curve a key of `algorithm` names, if it is one gpg lists with it.
const Curve* curveOf(BodyReader& in, unsigned algorithm) {
    unsigned length;
    std::string_view oid;
    if (!in.byte(length) || length == 0 || length == 0xff || !in.take(length, oid))
        return nullptr;
    for (const Curve& c : kCurves)
        if (c.oid == oid) {
            bool fits = algorithm == kEddsa ? c.edwards
                        : algorithm == kEcdh ? !c.edwards
                                             : !c.edwards && !c.montgomery;
            return fits ? &c : nullptr;
        }
    return nullptr;
}

// The public part of a version-4 key of a kind gpg lists, whole and nothing
// after it; its size as gpg shows it, 0 when it is not such a key.
int keyBits(BodyReader& in, unsigned algorithm) {
    int bits = 0;
    switch (algorithm) {
    case kRsa:
    case kRsaEncrypt:
    case kRsaSign:
        return in.mpi(bits) && in.mpis(1) && in.done() ? bits : 0;
    case kElgamal:
        return in.mpi(bits) && in.mpis(2) && in.done() ? bits : 0;
    case kDsa:
        return in.mpi(bits) && in.mpis(3) && in.done() ? bits : 0;
    case kEcdsa:
    case kEddsa:
    case kEcdh: {
        const Curve* curve = curveOf(in, algorithm);
        if (!curve || !in.mpis(1))
            return 0;
        if (algorithm == kEcdh) {
            // The key derivation's parameters: size 3, reserved 1, hash, cipher.
            unsigned size, reserved;
            if (!in.byte(size) || size != 3 || !in.byte(reserved) || reserved != 1 || !in.skip(2))
                return 0;
        }
        return in.done() ? curve->bits : 0;
    }
    default:
        return 0;
    }
}

struct KeyPacket {
    int bits = 0;
    long created = 0;
    unsigned algorithm = 0;
};

std::optional<KeyPacket> readKeyPacket(std::string_view body) {
    if (body.size() > kMaxKeyPacket)
        return std::nullopt;
    BodyReader in(body);
    unsigned version;
    uint32_t created;
    KeyPacket k;
    if (!in.byte(version) || version != 4 || !in.number(4, created) || !in.byte(k.algorithm))
        return std::nullopt;
    k.created = static_cast<long>(created);
    k.bits = keyBits(in, k.algorithm);
    if (k.bits == 0)
        return std::nullopt;
    return k;
}

// A signature subpacket area: subpackets whose lengths fill it exactly.
bool subpacketArea(BodyReader& in) {
    uint32_t size;
    std::string_view area;
    if (!in.number(2, size) || !in.take(size, area))
        return false;
    BodyReader sub(area);
    while (!sub.done()) {
        unsigned first;
        uint32_t length;
        if (!sub.byte(first))
            return false;
        if (first < 192) {
            length = first;
        } else if (first < 255) {
            unsigned second;
            if (!sub.byte(second))
                return false;
            length = ((first - 192) << 8) + second + 192;
        } else if (!sub.number(4, length)) {
            return false;
        }
        if (length == 0 || !sub.skip(length))
            return false;
    }
    return true;
}

int signatureMpis(unsigned algorithm) {
    switch (algorithm) {
    case kRsa:
    case kRsaSign:
        return 1;
    case kDsa:
    case kEcdsa:
    case kEddsa:
        return 2;
    default:
        return 0;
    }
}

// Certifications, bindings and the revocation of a subkey or a
// certification: signatures that leave a key's listing as it is. A key's
// own revocation (0x20), which makes gpg show it revoked once it checks,
// is not among them.
bool leavesListingAlone(unsigned sigClass) {
    return (sigClass >= 0x10 && sigClass <= 0x13) || sigClass == 0x18 || sigClass == 0x1F ||
           sigClass == 0x28 || sigClass == 0x30;
}

// A well-formed version-3 or -4 signature of a known kind on a key.
bool plainKeySignature(std::string_view body) {
    if (body.size() > kMaxSignature)
        return false;
    BodyReader in(body);
    unsigned version, sigClass, algorithm, hash;
    if (!in.byte(version))
        return false;
    if (version == 3) {
        unsigned hashedSize;
        if (!in.byte(hashedSize) || hashedSize != 5 || !in.byte(sigClass) || !in.skip(4 + 8) ||
            !in.byte(algorithm) || !in.byte(hash))
            return false;
    } else if (version == 4) {
        if (!in.byte(sigClass) || !in.byte(algorithm) || !in.byte(hash) || !subpacketArea(in) ||
            !subpacketArea(in))
            return false;
    } else {
        return false;
    }
    const int count = signatureMpis(algorithm);
    return leavesListingAlone(sigClass) && count > 0 && in.skip(2) && in.mpis(count) && in.done();
}

std::string upperHex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A version-4 key's fingerprint: SHA-1 of 0x99, the body's length in two
// bytes, and the body.
std::string fingerprintOf(std::string_view body) {
    std::string hashed;
    hashed += '\x99';
    hashed += static_cast<char>(body.size() >> 8);
    hashed += static_cast<char>(body.size() & 0xff);
    hashed.append(body);
    return upperHex(sha1(hashed));
}

// A user ID as the engine reads it back from gpg's colon listing: gpg
// writes NUL, backspace, newline, vertical tab, form feed and carriage
// return as \0, \b, \n, \v, \f and \r, which stay as they are written;
// every other escape (\xNN) reads back as its byte.
std::string userIdAsListed(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        const char* named = c == '\0'   ? "\\0"
                            : c == '\b' ? "\\b"
                            : c == '\n' ? "\\n"
                            : c == '\v' ? "\\v"
                            : c == '\f' ? "\\f"
                            : c == '\r' ? "\\r"
                                        : nullptr;
        if (named)
            out += named;
        else
            out += c;
    }
    return out;
}

// One packet of the key block being read; false where the listing would
// not be certain.
bool addPacket(KeyInfo& key, int tag, std::string_view body) {
    switch (tag) {
    case kTagUserId:
        // gpg lists a key's primary user ID first, and which one that is
        // only a check of the self-signatures tells: one user ID at most.
        if (body.size() > kMaxUserId || !key.userIds.empty())
            return false;
        key.userIds.emplace_back();
        key.userIds.back().text = userIdAsListed(body);
        return true;
    case kTagPublicSubkey:
        return readKeyPacket(body).has_value();
    case kTagSignature:
        return plainKeySignature(body);
    case kTagTrust:
        return true; // gpg's own notes, left out of its listing
    default:
        return false; // attribute packets (photo IDs), comments, anything else
    }
}

} // namespace

std::optional<std::vector<KeyInfo>> listRingForShowing(const std::string& ring,
                                                       const std::set<std::string>& disabled) {
    std::vector<KeyInfo> keys;
    if (ring.empty())
        return keys;
    auto packets = definitePackets(ring);
    if (!packets)
        return std::nullopt;
    std::set<std::string> seen;
    for (const PacketSpan& p : *packets) {
        std::string_view body(ring.data() + p.bodyStart, p.end - p.bodyStart);
        if (p.tag != kTagPublicKey) {
            if (keys.empty() || !addPacket(keys.back(), p.tag, body))
                return std::nullopt;
            continue;
        }
        auto packet = readKeyPacket(body);
        if (!packet)
            return std::nullopt;
        KeyInfo k;
        k.bits = packet->bits;
        k.algorithm = static_cast<int>(packet->algorithm);
        k.created = packet->created;
        k.fingerprint = fingerprintOf(body);
        k.keyId = k.fingerprint.substr(24);
        if (disabled.count(k.fingerprint))
            k.capabilities = "D";
        // A key twice on the ring: how gpg lists that is not certain.
        if (!seen.insert(k.fingerprint).second)
            return std::nullopt;
        keys.push_back(std::move(k));
    }
    return keys;
}

} // namespace pgpengine
