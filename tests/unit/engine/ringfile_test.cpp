// Key ring files block by block: PGP 2.x's blocks kept as they are, newer
// blocks brought into line, trust packets in PGP 2.x's form, and secret-key
// stubs that hold no secret.
#include "engine/packets/packets.h"
#include "engine/packets/ringfile.h"

#include <gtest/gtest.h>

using namespace pgpengine;

namespace {

std::string packet(int tag, const std::string& body, bool twoByteLength = false) {
    std::string h(1, static_cast<char>(0x80 | (tag << 2) | (twoByteLength ? 1 : 0)));
    if (twoByteLength)
        h += '\0';
    return h + static_cast<char>(body.size()) + body;
}

std::string trust(char value) {
    return packet(12, std::string(1, value));
}

// A key packet of `version` whose body ends in `tail` (enough to tell keys apart).
std::string key(int version, const std::string& tail, int tag = 6) {
    return packet(tag, std::string(1, static_cast<char>(version)) + "\x2e\x01\x02\x03" + tail);
}

const std::string kV3 = key(3, "carol") + trust('\x87') + packet(13, "Carol") + trust('\x03') +
                        packet(2, "carol-sig") + trust('\xc7');
const std::string kV4a = key(4, "alice") + packet(13, "Alice") + packet(2, "alice-sig");
const std::string kV4b = key(4, "bob") + packet(13, "Bob") + packet(2, "bob-sig");

std::vector<RingBlock> blocks(const std::string& ring) {
    auto b = splitRing(ring);
    EXPECT_TRUE(b);
    return b.value_or(std::vector<RingBlock>{});
}

} // namespace

TEST(RingFile, SplitsIntoKeyBlocks) {
    auto b = blocks(kV4a + kV3 + kV4b);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_TRUE(b[0].newer());
    EXPECT_TRUE(b[1].pgp2());
    EXPECT_EQ(b[1].raw, kV3);
    EXPECT_TRUE(blocks("").empty());
    EXPECT_FALSE(splitRing("not a ring"));
}

TEST(RingFile, NewerKeysAreReplacedDroppedAndAddedAroundPgp2Blocks) {
    const std::string changedA =
        key(4, "alice") + packet(13, "Alice") + packet(2, "alice-sig") + packet(2, "new-cert");
    const std::string kV4c = key(4, "carl") + packet(13, "Carl");
    // Alice changed, Bob gone, Carl new; Carol's block stays first, as it was.
    EXPECT_EQ(mergeNewerKeys(blocks(kV3 + kV4a + kV4b), blocks(kV4c + changedA)),
              kV3 + changedA + kV4c);
    EXPECT_EQ(mergeNewerKeys(blocks(kV3), blocks("")), kV3);
}

TEST(RingFile, Pgp2BlocksKeepOrGetTheirTrustPackets) {
    // As GnuPG 1.4 rewrites a block: no trust after key and user ID, two
    // bytes after the signature, and the signature's header spelt otherwise.
    const std::string rewritten = key(3, "carol") + packet(13, "Carol") +
                                  packet(2, "carol-sig", true) + packet(12, std::string("\0\3", 2));
    RingBlock before = blocks(kV3)[0];
    EXPECT_EQ(withPgp2TrustPackets(blocks(rewritten)[0], &before), kV3);

    // A signature added: the old packets keep their trust (in GnuPG's
    // headers, which PGP 2.x reads too), the new one gets the first byte of
    // GnuPG's.
    const std::string certified = rewritten + packet(2, "dave-sig") + packet(12, "\x40\x03");
    EXPECT_EQ(withPgp2TrustPackets(blocks(certified)[0], &before),
              key(3, "carol") + trust('\x87') + packet(13, "Carol") + trust('\x03') +
                  packet(2, "carol-sig", true) + trust('\xc7') + packet(2, "dave-sig") +
                  trust('\x40'));

    // A key new to the ring: "undefined" where GnuPG wrote nothing.
    EXPECT_EQ(withPgp2TrustPackets(blocks(key(3, "dave") + packet(13, "Dave"))[0], nullptr),
              key(3, "dave") + trust('\0') + packet(13, "Dave") + trust('\0'));
    // Newer blocks are not PGP 2.x's to shape.
    EXPECT_EQ(withPgp2TrustPackets(blocks(kV4a)[0], nullptr), kV4a);
}

TEST(RingFile, SecretStubsHoldThePublicKeyAndNoSecret) {
    const std::string withSubkey = kV4a + packet(14, "\x04sub-public") + packet(2, "binding");
    auto stub = secretStub(blocks(withSubkey + trust('\0'))[0]);
    ASSERT_TRUE(stub);
    const std::string marker("\xff\x00\x65\x00GNU\x01", 8);
    auto packets = readPackets(*stub);
    ASSERT_TRUE(packets);
    std::vector<int> tags;
    for (const auto& p : *packets)
        tags.push_back(p.tag);
    EXPECT_EQ(tags, (std::vector<int>{5, 13, 2, 7, 2}));
    EXPECT_EQ((*packets)[0].body, blocks(kV4a)[0].keyBody + marker);
    EXPECT_EQ((*packets)[3].body, std::string("\x04sub-public") + marker);
    EXPECT_FALSE(secretStub(blocks(kV3)[0])); // PGP 2.x's secret keys are kept as they are

    // Into a secret ring: PGP 2.x's secret key and a secret key held in the
    // ring itself stay; old stubs give way to the new ones; no stub where
    // the ring holds the secret part.
    const std::string v3Secret = key(3, "carol-secret", 5) + packet(13, "Carol");
    const std::string bobHeld = key(4, "bob" + std::string("real-secret"), 5) + packet(13, "Bob");
    const std::string bobStub = *secretStub(blocks(kV4b)[0]);
    const std::string oldAliceStub = *secretStub(blocks(key(4, "alice") + packet(13, "Al"))[0]);
    EXPECT_EQ(withSecretStubs(blocks(v3Secret + oldAliceStub + bobHeld), {*stub, bobStub}),
              v3Secret + bobHeld + *stub);
}
