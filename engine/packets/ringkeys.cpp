#include "engine/packets/ringkeys.h"

#include "engine/packets/packets.h"
#include "engine/packets/sha1.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace pgpengine {
namespace {

const unsigned kKeyRevocation = 0x20;

// Longer than any real packet of its kind (and within what gpg reads: it
// refuses user IDs over 2 KB).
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

// The curves of OpenPGP's elliptic-curve keys, by the OID a key names, with
// their size as key listings show it.
struct Curve {
    std::string_view oid;
    int bits;
    bool edwards;    // the EdDSA curve
    bool montgomery; // the ECDH-only curve
};

const Curve kCurves[] = {
    {std::string_view("\x2B\x06\x01\x04\x01\xDA\x47\x0F\x01", 9), 255, true, false}, // Ed25519
    {std::string_view("\x2B\x06\x01\x04\x01\x97\x55\x01\x05\x01", 10), 255, false,
     true},                                                                       // Curve25519
    {std::string_view("\x2A\x86\x48\xCE\x3D\x03\x01\x07", 8), 256, false, false}, // NIST P-256
    {std::string_view("\x2B\x81\x04\x00\x22", 5), 384, false, false},             // NIST P-384
    {std::string_view("\x2B\x81\x04\x00\x23", 5), 521, false, false},             // NIST P-521
    {std::string_view("\x2B\x24\x03\x03\x02\x08\x01\x01\x07", 9), 256, false,
     false}, // brainpoolP256r1
    {std::string_view("\x2B\x24\x03\x03\x02\x08\x01\x01\x0B", 9), 384, false,
     false}, // brainpoolP384r1
    {std::string_view("\x2B\x24\x03\x03\x02\x08\x01\x01\x0D", 9), 512, false,
     false},                                                          // brainpoolP512r1
    {std::string_view("\x2B\x81\x04\x00\x0A", 5), 256, false, false}, // secp256k1
};

// The curve a key of `algorithm` names, if it is one of the curves above
// that the algorithm works on.
const Curve* curveOf(BodyReader& in, unsigned algorithm) {
    unsigned length;
    std::string_view oid;
    if (!in.byte(length) || length == 0 || length == 0xff || !in.take(length, oid))
        return nullptr;
    for (const Curve& c : kCurves)
        if (c.oid == oid) {
            bool fits = algorithm == kEddsa  ? c.edwards
                        : algorithm == kEcdh ? !c.edwards
                                             : !c.edwards && !c.montgomery;
            return fits ? &c : nullptr;
        }
    return nullptr;
}

// The public part of a version-4 key of a kind above, whole and nothing
// after it; its size, 0 when it is not such a key.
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

// The classes of signatures on keys: certifications (0x10-0x13), subkey
// binding (0x18), on the key itself (0x1F), revocations of the key (0x20),
// of a subkey (0x28) and of a certification (0x30).
bool onKeys(unsigned sigClass) {
    return (sigClass >= 0x10 && sigClass <= 0x13) || sigClass == 0x18 || sigClass == 0x1F ||
           sigClass == kKeyRevocation || sigClass == 0x28 || sigClass == 0x30;
}

// The class of a well-formed version-3 or -4 signature on a key; nullopt
// for any other packet.
std::optional<unsigned> keySignatureClass(std::string_view body) {
    if (body.size() > kMaxSignature)
        return std::nullopt;
    BodyReader in(body);
    unsigned version, sigClass, algorithm, hash;
    if (!in.byte(version))
        return std::nullopt;
    if (version == 3) {
        unsigned hashedSize;
        if (!in.byte(hashedSize) || hashedSize != 5 || !in.byte(sigClass) || !in.skip(4 + 8) ||
            !in.byte(algorithm) || !in.byte(hash))
            return std::nullopt;
    } else if (version == 4) {
        if (!in.byte(sigClass) || !in.byte(algorithm) || !in.byte(hash) || !subpacketArea(in) ||
            !subpacketArea(in))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    const int count = signatureMpis(algorithm);
    if (!onKeys(sigClass) || count == 0 || !in.skip(2) || !in.mpis(count) || !in.done())
        return std::nullopt;
    return sigClass;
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

// One packet of the key block being read; false for a packet no key block
// holds, or one that is not well formed.
bool addPacket(RingKey& key, int tag, std::string_view body) {
    switch (tag) {
    case kTagUserId:
        if (body.size() > kMaxUserId)
            return false;
        key.userIds.emplace_back(body);
        return true;
    case kTagPublicSubkey:
        return readKeyPacket(body).has_value();
    case kTagSignature: {
        auto sigClass = keySignatureClass(body);
        key.revocation = key.revocation || sigClass == kKeyRevocation;
        return sigClass.has_value();
    }
    case kTagTrust:
        return true; // a ring's notes on the packet before it
    default:
        return false; // attribute packets (photo IDs), comments, anything else
    }
}

} // namespace

std::optional<std::vector<RingKey>> readRingKeys(const std::string& ring) {
    std::vector<RingKey> keys;
    if (ring.empty())
        return keys;
    auto packets = definitePackets(ring);
    if (!packets)
        return std::nullopt;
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
        RingKey k;
        k.bits = packet->bits;
        k.algorithm = static_cast<int>(packet->algorithm);
        k.created = packet->created;
        k.fingerprint = fingerprintOf(body);
        keys.push_back(std::move(k));
    }
    return keys;
}

} // namespace pgpengine
