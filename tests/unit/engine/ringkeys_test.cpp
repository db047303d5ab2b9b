// A ring's keys read without checking a signature: what is read from a
// well-formed ring, every block refused that is not one, the packets found by
// place, SHA-1, and the keys a trust database marks disabled.
#include "engine/backend/gnupg2/colons.h"
#include "engine/backend/gnupg2/trustdb.h"
#include "engine/packets/packets.h"
#include "engine/packets/ringkeys.h"
#include "engine/packets/sha1.h"

#include <gtest/gtest.h>

using namespace pgpengine;

namespace {

// The header is 0xC0 with the tag in its low bits, so tag 6 gives 0xC6, then one length byte. That
// form ends at 191: a byte of 192 or more announces a longer one, so the 192-byte packet further
// down has its header written by hand.
std::string newPacket(int tag, const std::string& body) {
    return std::string(1, static_cast<char>(0xC0 | tag)) + static_cast<char>(body.size()) + body;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += std::string(1, digits[c >> 4]) + digits[c & 15];
    return out;
}

// Version 4, created at 0x5E0BE100 (2020-01-01), then the algorithm's part.
std::string keyBody(const std::string& material) {
    // The length 5 is given because the time ends in a zero byte, and a plain literal would stop
    // there after four.
    return std::string("\x04\x5E\x0B\xE1\x00", 5) + material;
}

// RSA: n of 9 bits, e = 3.
const std::string kRsa = std::string("\x01\x00\x09\x01\xFF\x00\x02\x03", 8);
const std::string kEd25519Oid("\x09\x2B\x06\x01\x04\x01\xDA\x47\x0F\x01", 10);
const std::string kP256Oid("\x08\x2A\x86\x48\xCE\x3D\x03\x01\x07", 9);
// An MPI: the bit count 0x0009, then the two bytes that nine bits take, 0x0123.
const std::string kPoint("\x00\x09\x01\x23", 4);

// A version-4 signature of `sigClass` by RSA with SHA-256: an issuer
// subpacket hashed, nothing unhashed, and one MPI.
std::string signature(unsigned char sigClass) {
    // 0x000A counts the hashed part: a subpacket length of 9, type 0x10 and the eight letters.
    // Then come an unhashed length of 0, two bytes of the digest and an MPI of 8 bits, 23 body
    // bytes in all.
    return newPacket(2, std::string("\x04", 1) + static_cast<char>(sigClass) +
                            std::string("\x01\x08\x00\x0A\x09\x10", 6) + "ABCDEFGH" +
                            std::string("\x00\x00\xAB\xCD\x00\x08\xFF", 7));
}

const std::string kUserId = newPacket(13, "Ray <ray@example.org>");

} // namespace

TEST(RingKeys, Sha1OfKnownMessages) {
    EXPECT_EQ(hex(sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Padding that takes a block of its own.
    EXPECT_EQ(hex(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // This is 15625 full blocks of 64 bytes, so the padding again takes its own block, and the bit
    // count 8000000 fills three bytes of the length field.
    EXPECT_EQ(hex(sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(RingKeys, AWellFormedRingIsRead) {
    const std::string rsa = keyBody(kRsa);
    // Two primary keys: the ECDH subkey (tag 14) and its binding signature 0x18 belong to the
    // first and must not count as a key of their own. The second has no user ID, which is still
    // well formed.
    const std::string ring =
        newPacket(6, rsa) + newPacket(12, "\x00\x03") + kUserId + signature(0x13) +
        newPacket(14, keyBody("\x12" + kP256Oid + kPoint + "\x03\x01\x08\x07")) + signature(0x18) +
        newPacket(6, keyBody("\x16" + kEd25519Oid + kPoint));
    auto keys = readRingKeys(ring);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 2u);
    const RingKey& k = (*keys)[0];
    EXPECT_EQ(k.bits, 9);
    EXPECT_EQ(k.algorithm, 1);
    EXPECT_EQ(k.created, 0x5E0BE100);
    // A version-4 fingerprint is SHA-1 over 0x99, a two-byte length and the key body, without the
    // packet's own header. The body is 13 bytes here, so the high length byte is 0.
    std::string upper = hex(sha1(std::string("\x99\x00", 2) + static_cast<char>(rsa.size()) + rsa));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(k.fingerprint, upper);
    EXPECT_EQ(k.userIds, std::vector<std::string>{"Ray <ray@example.org>"});
    EXPECT_FALSE(k.revocation);
    // The size comes from the curve: the point's own MPI says 9 bits.
    EXPECT_EQ((*keys)[1].bits, 255);
    EXPECT_TRUE((*keys)[1].userIds.empty());

    auto revoked = readRingKeys(newPacket(6, rsa) + signature(0x20) + kUserId);
    ASSERT_TRUE(revoked);
    EXPECT_TRUE((*revoked)[0].revocation);
    EXPECT_TRUE(readRingKeys("")->empty());
}

TEST(RingKeys, AnythingButAWellFormedRingIsRefused) {
    const std::string rsaKey = newPacket(6, keyBody(kRsa));
    // The modulus not in its shortest form claims 0x10 = 16 bits while its first byte is 0; the
    // MPI cut short claims 9 bits and has one byte of two. The cut signature keeps 12 of its 25
    // bytes under a length byte that still says 23. 0xE1 is a partial length of 2, so the two
    // bytes after it are a first chunk. The answer is no list at all, even where a whole key
    // packet comes first.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a version-3 key", newPacket(6, "\x03" + keyBody(kRsa).substr(1)) + kUserId},
        {"a modulus not in its shortest form",
         newPacket(6, keyBody(std::string("\x01\x00\x10\x00\xFF\x00\x02\x03", 8)))},
        {"a byte after the key", newPacket(6, keyBody(kRsa + "x"))},
        {"an MPI cut short", newPacket(6, keyBody(std::string("\x01\x00\x09\x01", 4)))},
        {"an unknown curve", newPacket(6, keyBody("\x13\x03\x2B\x65\x71" + kPoint))},
        {"EdDSA on a NIST curve", newPacket(6, keyBody("\x16" + kP256Oid + kPoint))},
        {"an unknown algorithm", newPacket(6, keyBody("\x63" + kPoint))},
        {"a literal packet in a block", rsaKey + newPacket(11, "b\x00\x00\x00\x00\x00")},
        {"a photo ID", rsaKey + newPacket(17, "\x01\x02")},
        {"a signature on a document", rsaKey + kUserId + signature(0x00)},
        {"a signature cut short", rsaKey + kUserId + signature(0x13).substr(0, 12)},
        {"packets before the first key", kUserId + rsaKey},
        {"a partial length", rsaKey + std::string("\xCD\xE1", 2) + std::string(2, 'u')},
        {"not OpenPGP", "not a ring"},
    };
    for (const auto& [what, ring] : cases)
        EXPECT_FALSE(readRingKeys(ring)) << what;
}

TEST(RingKeys, PacketsByPlaceAreTheWalkersPackets) {
    // Old-format headers of one, two and four length bytes, and new ones
    // of one, two and five.
    const std::string data = std::string("\x88\x03"
                                         "abc",
                                         5) +
                             std::string("\x89\x00\x02"
                                         "de",
                                         5) +
                             std::string("\x8A\x00\x00\x00\x01"
                                         "f",
                                         6) +
                             newPacket(13, "uid") + std::string("\xC2\xC0\x00", 3) +
                             std::string(192, 's') +
                             std::string("\xCD\xFF\x00\x00\x00\x02"
                                         "gh",
                                         8);
    // The spans are offsets into data, checked against the bytes readPackets hands out. 0xC0 0x00
    // is a two-byte length, (0xC0 - 192) * 256 + 0 + 192 = 192, the smallest that form can hold.
    auto spans = definitePackets(data);
    auto packets = readPackets(data);
    ASSERT_TRUE(spans && packets);
    ASSERT_EQ(spans->size(), packets->size());
    for (size_t i = 0; i < spans->size(); ++i) {
        const PacketSpan& s = (*spans)[i];
        EXPECT_EQ(s.tag, (*packets)[i].tag);
        EXPECT_EQ(data.substr(s.start, s.end - s.start), (*packets)[i].raw);
        EXPECT_EQ(data.substr(s.bodyStart, s.end - s.bodyStart), (*packets)[i].body);
    }
    EXPECT_FALSE(definitePackets(std::string("\x8B", 1) + "to the end")); // indeterminate length
    EXPECT_FALSE(definitePackets(std::string("\x88\x09"
                                             "short",
                                             7)));
    // No data is refused here, while readRingKeys takes an empty ring as one with no keys.
    EXPECT_FALSE(definitePackets(""));
}

TEST(RingKeys, TheTrustDatabaseMarksKeysDisabled) {
    // A record is 40 bytes: the type at 0, a 20-byte fingerprint from 2, the owner trust at 22.
    // replace() swaps equally many bytes, so the size holds, and an empty fingerprint leaves the
    // zeros.
    auto record = [](int type, const std::string& fingerprint, unsigned char ownerTrust) {
        std::string r(40, '\0');
        r[0] = static_cast<char>(type);
        r.replace(2, fingerprint.size(), fingerprint);
        r[22] = static_cast<char>(ownerTrust);
        return r;
    };
    const std::string version = std::string("\x01gpg\x03", 5) + std::string(35, '\0');
    const std::string disabled(20, '\xAB'), trusted(20, '\x01');
    // Bit 0x80 of the owner trust means disabled: 0x86 has it, 0x06 does not. The 0x80 in the type
    // 13 record must not count, since it is not a type 12 record.
    auto found = disabledKeysIn(version + record(10, "", 0) + record(12, disabled, 0x86) +
                                record(12, trusted, 0x06) + record(13, trusted, 0x80));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, std::set<std::string>{"ABABABABABABABABABABABABABABABABABABABAB"});
    // Losing one byte leaves 79, which is not a whole number of records.
    EXPECT_FALSE(disabledKeysIn(version + record(12, disabled, 0x86).substr(1)));
    EXPECT_FALSE(disabledKeysIn(version + record(99, disabled, 0x86)));
    // The version record has to come first, and a second one after it is refused too.
    EXPECT_FALSE(disabledKeysIn(record(12, disabled, 0x86)));
    EXPECT_FALSE(disabledKeysIn(version + version));
}

TEST(RingKeys, UserIdBytesAsTheColonListingGivesThemBack) {
    // gpg's escapes, as the listing has them: the named ones stay, the others
    // read back as their bytes.
    auto keys = parseKeyList("pub:u:255:22:0123456789ABCDEF:1::::::scESC:\n"
                             "uid:u::::::::\\0\\x01\\b\\x09\\n\\x3a\\x5cx41\\x7f\x80:\n");
    ASSERT_EQ(keys.size(), 1u);
    const std::string bytes("\x00\x01\x08\x09\x0a:\\x41\x7f\x80", 12);
    // userIdAsParsed brings a packet's raw bytes to the spelling parseKeyList gives, so the two
    // can be compared. The listing's \x5cx41 must become a backslash and the text x41, and not be
    // decoded once more into an A.
    EXPECT_EQ(keys[0].userIds[0].text, userIdAsParsed(bytes));
    EXPECT_EQ(userIdAsParsed(bytes), std::string("\\0\x01\\b\x09\\n:\\x41\x7f\x80"));
}
