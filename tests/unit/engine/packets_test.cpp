#include "engine/packets/decompress.h"
#include "engine/packets/packets.h"

#include <bzlib.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

using namespace pgpengine;

namespace {

std::string oldPacket(int tag, const std::string& body) {
    std::string p;
    p += static_cast<char>(0x80 | (tag << 2) | 1); // two-byte length
    p += static_cast<char>(body.size() >> 8);
    p += static_cast<char>(body.size() & 0xff);
    return p + body;
}

std::string newPacket(int tag, const std::string& body) {
    std::string p;
    p += static_cast<char>(0xC0 | tag);
    if (body.size() < 192) {
        p += static_cast<char>(body.size());
    } else {
        size_t n = body.size() - 192;
        p += static_cast<char>((n >> 8) + 192);
        p += static_cast<char>(n & 0xff);
    }
    return p + body;
}

// A new-format packet whose body comes in partial lengths of 512 bytes.
std::string partialPacket(int tag, const std::string& body) {
    std::string p(1, static_cast<char>(0xC0 | tag));
    size_t pos = 0;
    while (body.size() - pos > 512) {
        p += static_cast<char>(0xE0 | 9);
        p += body.substr(pos, 512);
        pos += 512;
    }
    size_t last = body.size() - pos;
    if (last < 192) {
        p += static_cast<char>(last);
    } else {
        p += static_cast<char>(((last - 192) >> 8) + 192);
        p += static_cast<char>((last - 192) & 0xff);
    }
    return p + body.substr(pos);
}

std::string literal(char mode, const std::string& name, const std::string& data) {
    std::string body(1, mode);
    body += static_cast<char>(name.size());
    body += name;
    body += std::string(4, '\0');
    return newPacket(kTagLiteral, body + data);
}

std::string deflate(const std::string& in, int windowBits) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(compressBound(static_cast<uLong>(in.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string bzip(const std::string& in) {
    std::string out(in.size() + in.size() / 100 + 700, '\0');
    unsigned len = static_cast<unsigned>(out.size());
    BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(in.data()),
                             static_cast<unsigned>(in.size()), 9, 0, 0);
    out.resize(len);
    return out;
}

std::string compressed(int algo, const std::string& inner) {
    std::string data = algo == 1   ? deflate(inner, -15)
                       : algo == 2 ? deflate(inner, 15)
                                   : bzip(inner);
    return partialPacket(kTagCompressed, std::string(1, static_cast<char>(algo)) + data);
}

const std::string kSig1 =
    oldPacket(kTagSignature, std::string("\x04\x00\x01\x08", 4) + "first sig");
const std::string kSig2 = newPacket(kTagSignature, std::string("\x04\x00\x01\x08", 4) + "second");
const std::string kOnePass = newPacket(kTagOnePassSignature, std::string(13, '\x03'));

std::string signedMessage(char mode, const std::string& data) {
    return kOnePass + literal(mode, "f.txt", data) + kSig1 + kSig2;
}

TEST(PacketWalker, CopiesSignaturesOfUncompressedMessages) {
    std::string binary = signedMessage('b', std::string(3000, '\x01'));
    EXPECT_EQ(classify(binary), Content::SignedMessage);
    EXPECT_EQ(signaturePackets(binary), kSig1 + kSig2);
    std::string text = signedMessage('t', "line one\r\nline two\r\n");
    EXPECT_EQ(signaturePackets(text), kSig1 + kSig2);
}

class CompressedMessages : public ::testing::TestWithParam<int> {};

TEST_P(CompressedMessages, SignaturesInsideCompressedPackets) {
    std::string inner = signedMessage('t', std::string(5000, 'x') + "\r\n");
    std::string message = compressed(GetParam(), inner);
    EXPECT_EQ(classify(message), Content::SignedMessage);
    EXPECT_EQ(signaturePackets(message), kSig1 + kSig2);
}

INSTANTIATE_TEST_SUITE_P(ZipZlibBzip2, CompressedMessages, ::testing::Values(1, 2, 3));

TEST(PacketWalker, ClassifiesFiles) {
    EXPECT_EQ(classify(newPacket(kTagPublicKeyEncrypted, "x") + newPacket(18, "y")),
              Content::Encrypted);
    EXPECT_EQ(classify(newPacket(kTagSymmetricKey, "x")), Content::Encrypted);
    EXPECT_EQ(classify(oldPacket(kTagPublicKey, "k")), Content::KeyFile);
    EXPECT_EQ(classify(kSig1), Content::DetachedSignature);
    EXPECT_EQ(classify(compressed(2, literal('b', "", "data"))), Content::Literal);
    EXPECT_EQ(classify("plain text, not PGP\n"), Content::Unknown);
    EXPECT_EQ(classify(""), Content::Unknown);
}

TEST(PacketWalker, RejectsTruncatedAndDamagedData) {
    std::string message = signedMessage('b', "data");
    EXPECT_FALSE(readPackets(message.substr(0, message.size() - 3)));
    std::string bad = compressed(2, signedMessage('b', "data"));
    bad[bad.size() / 2] ^= 0x55;
    EXPECT_EQ(signaturePackets(bad), "");
    EXPECT_EQ(classify(partialPacket(kTagCompressed, "\x07" + literal('b', "", "x"))),
              Content::Unknown); // no such algorithm
}

} // namespace

namespace {

// `levels` compressed packets of algorithm 0 (stored) around `inner`, each an
// old-format packet of indeterminate length: two bytes a level.
std::string nestedStored(int levels, const std::string& inner) {
    std::string out;
    out.reserve(2 * static_cast<size_t>(levels) + inner.size());
    for (int i = 0; i < levels; ++i)
        out += std::string("\xA3\x00", 2);
    return out + inner;
}

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ENGINE_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `head`, `megabytes` MB of zeros and `tail`, deflated, in a ZIP compressed packet
// of indeterminate length.
std::string deflatedZeros(const std::string& head, int megabytes, const std::string& tail) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0'), out, block(1 << 16, '\0');
    auto pump = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(block.data());
            z.avail_out = static_cast<uInt>(block.size());
            deflate(&z, flush);
            out.append(block.data(), block.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    pump(head, Z_NO_FLUSH);
    for (int i = 0; i < megabytes; ++i)
        pump(zeros, Z_NO_FLUSH);
    pump(tail, Z_FINISH);
    deflateEnd(&z);
    return std::string("\xA3\x01", 2) + out;
}

std::string be32(uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

long peakKilobytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct HostileCase {
    const char* what;
    std::string data;
};

TEST(PacketWalker, HostileInputsEndAsUnknownWithoutSignatures) {
    const std::string lit = literal('b', "f", "data");
    const std::vector<HostileCase> cases = {
        {"30,000 nested compressed packets", nestedStored(30000, lit)},
        {"nesting one beyond the limit", nestedStored(9, lit)},
        {"old-format 4-byte length of 4 GB", std::string("\xAE", 1) + be32(0xFFFFFFFF) + "xy"},
        {"new-format 5-byte length of 4 GB", std::string("\xCB\xFF", 2) + be32(0xFFFFFFFF) +
                                                 "b\x01"
                                                 "f"},
        {"partial chunk of 1 GB", std::string("\xCB\xFE", 2) + "b\x01"
                                                               "f0000data"},
        {"partial length and nothing after it", std::string("\xCB\xE9", 2)},
        {"two-byte length cut short", std::string("\xCB\xC5", 2)},
        {"compressed packet without an algorithm", std::string("\xC8\x00", 2)},
        {"giant signature inside a compressed packet",
         compressed(2, std::string("\x8A", 1) + be32(0xFFFFFFF0) + "sig")},
        {"reserved tag 0", std::string("\xC0\x01x", 3)},
        {"deflate stream of garbage", partialPacket(kTagCompressed, "\x01\xff\xff\xff\xff")},
        {"unknown compression algorithm", partialPacket(kTagCompressed, "\x07" + lit)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classify(c.data), Content::Unknown) << c.what;
        EXPECT_EQ(signaturePackets(c.data), "") << c.what;
    }
}

TEST(PacketWalker, NestingWithinTheLimitIsRead) {
    std::string inner = signedMessage('b', "nested data");
    EXPECT_EQ(classify(nestedStored(8, inner)), Content::SignedMessage);
    EXPECT_EQ(signaturePackets(nestedStored(8, inner)), kSig1 + kSig2);
    std::string twice = compressed(1, compressed(3, inner));
    EXPECT_EQ(classify(twice), Content::SignedMessage);
    EXPECT_EQ(signaturePackets(twice), kSig1 + kSig2);
}

TEST(PacketWalker, ReadsBodiesOfManyPartialLengthChunks) {
    // 200,000 chunks of one byte each, then the last 5 bytes.
    std::string body = std::string("b\x01"
                                   "f",
                                   3) +
                       std::string(4, '\0');
    body += std::string(200000 - body.size(), 'z');
    std::string packet(1, static_cast<char>(0xC0 | kTagLiteral));
    for (char c : body)
        packet += std::string("\xE0", 1) + c;
    packet += std::string("\x05", 1) + "tail!";
    std::string message = kOnePass + packet + kSig1 + kSig2;
    EXPECT_EQ(classify(message), Content::SignedMessage);
    EXPECT_EQ(signaturePackets(message), kSig1 + kSig2);
    EXPECT_EQ(signaturePackets(compressed(2, message)), kSig1 + kSig2);
    auto top = readPackets(packet);
    ASSERT_TRUE(top);
    EXPECT_EQ((*top)[0].body, body + "tail!");
}

TEST(PacketWalker, HugeAndDeepInputsStayInBoundedMemory) {
    const long budgetKb = 64 * 1024;
    long before = peakKilobytes();
    // Ten thousand levels once took 302 MB; a gigabyte of zeros behind
    // 800 bytes of BZIP2 took 5 GB.
    EXPECT_EQ(classify(nestedStored(10000, literal('b', "f", "x"))), Content::Unknown);
    std::string bomb = std::string("\xA3\x03", 2) + fixture("zeros-1g.bz2");
    EXPECT_LT(bomb.size(), 1000u);
    EXPECT_EQ(classify(bomb), Content::Unknown);
    EXPECT_EQ(signaturePackets(bomb), "");
    // A quarter of a gigabyte as the body of a literal packet: classified
    // from its first megabytes, its signature found by streaming through it.
    const uint32_t size = 256u << 20;
    std::string head = kOnePass + std::string("\xAE", 1) + be32(size + 3) +
                       "b\x01"
                       "f";
    std::string literalBomb = deflatedZeros(head, 256, kSig1);
    EXPECT_EQ(classify(literalBomb), Content::SignedMessage);
    EXPECT_EQ(signaturePackets(literalBomb), kSig1);
    // A signature whose length is not given (indeterminate, or partial
    // chunks, the first of a gigabyte) and whose body is a quarter of a
    // gigabyte of zeros: no signature, and never held whole.
    const std::vector<std::pair<const char*, std::string>> signatureBombs = {
        {"indeterminate", std::string("\x8B", 1)},
        {"partial", std::string("\xC2\xFE", 2)},
    };
    for (const auto& [what, header] : signatureBombs) {
        std::string bomb = deflatedZeros(kOnePass + literal('b', "f", "x") + header, 256, "");
        EXPECT_EQ(signaturePackets(bomb), "") << what;
        EXPECT_LT(peakKilobytes() - before, budgetKb) << what;
    }
    EXPECT_LT(peakKilobytes() - before, budgetKb);
}

} // namespace

namespace {

std::string readInPiecesOf(ByteSource& in, size_t piece) {
    std::string out;
    std::vector<char> buf(piece);
    while (size_t got = in.read(buf.data(), piece))
        out.append(buf.data(), got);
    return out;
}

TEST(Decompressor, GivesTheSameBytesReadInAnyPieces) {
    std::string data;
    for (int i = 0; i < 70000; ++i)
        data += static_cast<char>((i * 7919) % 251);
    struct Stream {
        int algorithm;
        std::string bytes;
        bool complete;
    };
    const std::string zip = deflate(data, -15);
    const std::vector<Stream> streams = {
        {1, zip, true},
        {2, deflate(data, 15), true},
        {3, bzip(data), true},
        // Cut off before its last block: what it held still comes out.
        {1, zip.substr(0, zip.size() - 2), false}};
    for (const auto& stream : streams) {
        std::string whole;
        for (size_t piece : {size_t(65536), size_t(1), size_t(3)}) {
            StringSource in(stream.bytes);
            auto unpacked = openDecompressor(stream.algorithm, in);
            ASSERT_TRUE(unpacked);
            std::string got = readInPiecesOf(*unpacked, piece);
            if (piece == 65536)
                whole = got;
            EXPECT_EQ(got, whole) << "algorithm " << stream.algorithm << ", pieces of " << piece;
        }
        if (stream.complete)
            EXPECT_EQ(whole, data) << "algorithm " << stream.algorithm;
        else
            EXPECT_GT(whole.size(), data.size() / 2);
    }
}

} // namespace

namespace {

// The encrypted data is the rest of a message: nothing in it is walked, so a
// ciphertext of any size is told at once (its damage is gpg's to find).
TEST(PacketWalker, StopsAtTheEncryptedData) {
    std::string sessionKey = newPacket(kTagPublicKeyEncrypted, std::string("\x03", 1) + "KEYID123");
    std::string data = std::string("\xD2\xFF", 2) + be32(0xFFFFFFFF) +
                       "\x01"
                       "ciphertext";
    const std::string message = sessionKey + data;
    EXPECT_EQ(classify(message), Content::Encrypted);
    StringSource in(message);
    auto found = packetsTagged(in, {kTagPublicKeyEncrypted, kTagSignature});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].raw, sessionKey);
    EXPECT_EQ(classify(sessionKey + "\x01"), Content::Unknown); // damage before it still counts
}

} // namespace
