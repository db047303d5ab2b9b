/*
 * Reads OpenPGP data in two ways: through a PacketWalker over a byte stream, or, in
 * definitePackets, straight from header bytes in memory. The walker's loop ends alike on a clean
 * end, on damage and on a spent limit, so the callers look at stop() afterwards before they rely
 * on what was gathered. Functions that take a ByteSource consume it, so a second pass needs a new
 * source.
 */
#include "engine/packets/packets.h"

#include <algorithm>

namespace pgpengine {
namespace {

// Classifying looks at this much (read or unpacked) and no more: what
// decides it comes first in every real message.
const uint64_t kClassifyBytes = uint64_t(4) << 20;
// Bounds the steps as well as the bytes: 4 MiB of two-byte packets would otherwise be about two
// million of them.
const uint64_t kClassifyPackets = 100000;
// Real messages compress once; a few levels more are tolerated.
const int kMaxNesting = 8;
// Signatures and session keys are small; anything this size is not one.
const size_t kMaxPacket = 1 << 20;
const size_t kMaxPackets = 4 << 20;

bool isEncryptedTag(int tag) {
    return tag == kTagPublicKeyEncrypted || tag == kTagSymmetricKey || tag == kTagEncrypted ||
           tag == kTagEncryptedProtected;
}

// The encrypted data itself: nothing after its header can be read as
// packets, so a walk need not pass over it (a ciphertext of gigabytes in
// chunks of 8 KB).
bool isEncryptedData(int tag) {
    return tag == kTagEncrypted || tag == kTagEncryptedProtected;
}

} // namespace

std::optional<std::vector<Packet>> readPackets(const std::string& data) {
    StringSource in(data);
    WalkLimits limits;
    limits.enterCompressed = false;
    PacketWalker walk(in, limits);
    std::vector<Packet> packets;
    while (walk.next()) {
        // Compressed packets are not entered, so no packet here can be larger than the input
        // itself.
        auto p = walk.readPacket(data.size());
        if (!p)
            return std::nullopt;
        packets.push_back(std::move(*p));
    }
    if (walk.stop() != PacketWalker::Stop::End || packets.empty())
        return std::nullopt;
    return packets;
}

namespace {

// The body length after a new-format header byte at `pos`; false for a
// partial length or one cut short.
bool newFormatLength(const std::string& data, size_t& pos, uint64_t& length) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
    if (pos >= data.size())
        return false;
    unsigned c = byte(pos++);
    if (c < 192) {
        length = c;
    } else if (c < 224) {
        if (pos >= data.size())
            return false;
        // Two-byte lengths start where one byte stops: 193, 10 gives (1 << 8) + 10 + 192 = 458,
        // and the range is 192 to 8383.
        length = ((c - 192) << 8) + byte(pos++) + 192;
    } else if (c == 255) {
        if (data.size() - pos < 4)
            return false;
        length = 0;
        for (int i = 0; i < 4; ++i)
            length = (length << 8) | byte(pos++);
    } else {
        // 224 to 254 announce a partial length, which has no single span.
        return false;
    }
    return true;
}

} // namespace

std::optional<std::vector<PacketSpan>> definitePackets(const std::string& data) {
    std::vector<PacketSpan> spans;
    size_t pos = 0;
    while (pos < data.size()) {
        PacketSpan s;
        s.start = pos;
        const unsigned first = static_cast<unsigned char>(data[pos++]);
        if (!(first & 0x80))
            return std::nullopt;
        uint64_t length = 0;
        if (first & 0x40) {
            s.tag = first & 0x3f;
            if (!newFormatLength(data, pos, length))
                return std::nullopt;
        } else {
            // Old format: 0x99 gives tag 6, and its low bits 01 a length field of 1 << 1 = 2
            // bytes. Low bits 3 mean an indeterminate length, refused below.
            s.tag = (first >> 2) & 0x0f;
            const int bytes = 1 << (first & 3);
            if ((first & 3) == 3 || data.size() - pos < static_cast<size_t>(bytes))
                return std::nullopt;
            for (int i = 0; i < bytes; ++i)
                length = (length << 8) | static_cast<unsigned char>(data[pos++]);
        }
        // Comparing with what is left, before pos moves, keeps pos within the data and the later
        // cast free of loss.
        if (s.tag == 0 || length > data.size() - pos)
            return std::nullopt;
        s.bodyStart = pos;
        pos += static_cast<size_t>(length);
        s.end = pos;
        spans.push_back(s);
    }
    if (spans.empty())
        return std::nullopt;
    return spans;
}

Content classify(ByteSource& data) {
    WalkLimits limits;
    limits.maxDepth = kMaxNesting;
    limits.maxRead = kClassifyBytes;
    limits.maxPackets = kClassifyPackets;
    PacketWalker walk(data, limits);
    int firstTop = 0, firstDeep = 0;
    bool literal = false, signature = false;
    while (walk.next()) {
        int tag = walk.tag();
        if (firstTop == 0)
            firstTop = tag;
        if (isEncryptedTag(firstTop) && isEncryptedData(tag))
            return Content::Encrypted;
        // The first packet that is not a compression wrapper, at whatever depth: tags 8 then 2
        // leave firstTop 8 and firstDeep 2, a detached signature if no literal follows.
        if (firstDeep == 0 && tag != kTagCompressed)
            firstDeep = tag;
        literal = literal || tag == kTagLiteral;
        signature = signature || tag == kTagSignature || tag == kTagOnePassSignature;
    }
    auto stop = walk.stop();
    // Running out of budget is normal for a long message, so what was seen so far still decides;
    // any other early stop means Unknown.
    if (firstTop == 0 || (stop != PacketWalker::Stop::End && stop != PacketWalker::Stop::Budget))
        return Content::Unknown;
    // Reached when session keys came first but no encrypted data followed within the walk.
    if (isEncryptedTag(firstTop))
        return Content::Encrypted;
    if (firstTop == kTagPublicKey || firstTop == kTagSecretKey)
        return Content::KeyFile;
    if (literal)
        return signature ? Content::SignedMessage : Content::Literal;
    if (signature && firstDeep == kTagSignature)
        return Content::DetachedSignature;
    return Content::Unknown;
}

Content classify(const std::string& data) {
    StringSource in(data);
    return classify(in);
}

std::vector<Packet> packetsTagged(ByteSource& data, const std::vector<int>& tags) {
    WalkLimits limits;
    limits.maxDepth = kMaxNesting;
    PacketWalker walk(data, limits);
    std::vector<Packet> found;
    size_t total = 0;
    while (walk.next()) {
        // Returns without the check on stop() below, since the walk is left unfinished on purpose.
        if (walk.depth() == 0 && isEncryptedData(walk.tag()))
            return found;
        if (std::find(tags.begin(), tags.end(), walk.tag()) == tags.end())
            continue;
        auto p = walk.readPacket(kMaxPacket);
        // One oversized packet, or a total above 4 MiB, gives up everything found rather than
        // returning part of it.
        if (!p || (total += p->raw.size()) > kMaxPackets)
            return {};
        found.push_back(std::move(*p));
    }
    if (walk.stop() != PacketWalker::Stop::End)
        return {};
    return found;
}

std::string signaturePackets(ByteSource& data) {
    std::string sigs;
    for (const Packet& p : packetsTagged(data, {kTagSignature}))
        sigs += p.raw;
    return sigs;
}

std::string signaturePackets(const std::string& data) {
    StringSource in(data);
    return signaturePackets(in);
}

std::string upperHex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 0x80 up: 0xA7 gives digits 10
    // and 7, "A7".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace pgpengine
