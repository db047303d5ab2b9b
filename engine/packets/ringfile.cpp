#include "engine/packets/ringfile.h"

#include "engine/packets/packets.h"

#include <string_view>
#include <unordered_map>

namespace pgpengine {
namespace {

// An old-format packet header, as PGP 2.x reads them: the shortest length
// field that holds `length`.
std::string oldHeader(int tag, size_t length) {
    std::string h;
    if (length < 0x100) {
        h += static_cast<char>(0x80 | tag << 2);
        h += static_cast<char>(length);
    } else if (length < 0x10000) {
        h += static_cast<char>(0x80 | tag << 2 | 1);
        h += static_cast<char>(length >> 8);
        h += static_cast<char>(length);
    } else {
        h += static_cast<char>(0x80 | tag << 2 | 2);
        for (int shift = 24; shift >= 0; shift -= 8)
            h += static_cast<char>(length >> shift);
    }
    return h;
}

std::string packet(int tag, const std::string& body) {
    return oldHeader(tag, body.size()) + body;
}

// "Undefined": the trust byte PGP 2.x gives a key or user ID it has not
// judged yet.
const std::string kUndefinedTrust = packet(kTagTrust, std::string(1, '\0'));

// GnuPG's secret half of a key it does not hold: no protection (255), no
// cipher, S2K mode 101 "GNU" with extension 1, the dummy.
const std::string kNoSecretPart = std::string("\xff\x00\x65\x00GNU\x01", 8);

bool isStub(const RingBlock& b) {
    return b.secret && b.newer() && b.keyBody.size() > kNoSecretPart.size() &&
           b.keyBody.compare(b.keyBody.size() - kNoSecretPart.size(), std::string::npos,
                             kNoSecretPart) == 0;
}

} // namespace

namespace {

// The blocks of a ring whose packets all have definite lengths, by place:
// each block's bytes copied once, as they stand.
std::vector<RingBlock> blocksAt(const std::string& data, const std::vector<PacketSpan>& packets) {
    std::vector<RingBlock> blocks;
    size_t blockStart = 0;
    for (const PacketSpan& p : packets) {
        if (p.tag != kTagPublicKey && p.tag != kTagSecretKey) {
            if (blocks.empty())
                blocks.emplace_back(); // packets before the first key are kept as they are
            continue;
        }
        if (!blocks.empty())
            blocks.back().raw.assign(data, blockStart, p.start - blockStart);
        blockStart = p.start;
        RingBlock b;
        b.keyBody.assign(data, p.bodyStart, p.end - p.bodyStart);
        b.version = b.keyBody.empty() ? 0 : static_cast<unsigned char>(b.keyBody[0]);
        b.secret = p.tag == kTagSecretKey;
        blocks.push_back(std::move(b));
    }
    blocks.back().raw.assign(data, blockStart, std::string::npos);
    return blocks;
}

} // namespace

std::optional<std::vector<RingBlock>> splitRing(const std::string& data) {
    if (data.empty())
        return std::vector<RingBlock>{}; // a ring with no key yet
    if (auto spans = definitePackets(data))
        return blocksAt(data, *spans);
    auto packets = readPackets(data);
    if (!packets)
        return std::nullopt;
    std::vector<RingBlock> blocks;
    for (const Packet& p : *packets) {
        if (p.tag == kTagPublicKey || p.tag == kTagSecretKey) {
            RingBlock b;
            b.keyBody = p.body;
            b.version = p.body.empty() ? 0 : static_cast<unsigned char>(p.body[0]);
            b.secret = p.tag == kTagSecretKey;
            blocks.push_back(std::move(b));
        } else if (blocks.empty()) {
            blocks.emplace_back(); // packets before the first key are kept as they are
        }
        blocks.back().raw += p.raw;
    }
    return blocks;
}

namespace {

// Each packet of `block` but the trust packets, with the trust packet that
// follows it (empty when none does).
std::vector<std::pair<Packet, std::string>> withTrust(const std::string& block) {
    std::vector<std::pair<Packet, std::string>> out;
    auto packets = readPackets(block);
    if (!packets)
        return out;
    for (const Packet& p : *packets) {
        if (p.tag == kTagTrust && !out.empty() && out.back().second.empty())
            out.back().second = p.body;
        else if (p.tag != kTagTrust)
            out.push_back({p, ""});
    }
    return out;
}

} // namespace

std::string withPgp2TrustPackets(const RingBlock& block, const RingBlock* before) {
    if (block.secret || !block.pgp2())
        return block.raw;
    auto now = withTrust(block.raw);
    if (now.empty())
        return block.raw;
    auto then = before ? withTrust(before->raw) : decltype(now){};
    // Nothing but the trust packets and the headers' form changed: the
    // block as it was, byte for byte.
    bool same = then.size() == now.size();
    for (size_t i = 0; same && i < now.size(); ++i)
        same = now[i].first.tag == then[i].first.tag && now[i].first.body == then[i].first.body;
    if (same)
        return before->raw;
    std::string out;
    for (const auto& [p, trust] : now) {
        out += p.raw;
        const bool wantsTrust =
            p.tag == kTagPublicKey || p.tag == kTagUserId || p.tag == kTagSignature;
        if (!wantsTrust)
            continue;
        std::string value = trust.empty() ? std::string(1, '\0') : trust.substr(0, 1);
        for (const auto& [q, kept] : then)
            if (q.tag == p.tag && q.body == p.body && !kept.empty()) {
                value = kept.substr(0, 1);
                break;
            }
        out += packet(kTagTrust, value);
    }
    return out;
}

std::string mergeNewerKeys(const std::vector<RingBlock>& ring,
                           const std::vector<RingBlock>& newer) {
    std::vector<bool> placed(newer.size(), false);
    // Each key's blocks in `newer`, first to last.
    std::unordered_map<std::string_view, std::vector<size_t>> byKey;
    for (size_t i = newer.size(); i-- > 0;)
        byKey[newer[i].keyBody].push_back(i);
    std::string out;
    for (const RingBlock& b : ring) {
        if (!b.newer()) {
            out += b.raw;
            continue;
        }
        auto same = byKey.find(b.keyBody);
        if (same == byKey.end() || same->second.empty())
            continue;
        const size_t i = same->second.back();
        same->second.pop_back();
        out += newer[i].raw;
        placed[i] = true;
    }
    for (size_t i = 0; i < newer.size(); ++i)
        if (!placed[i] && newer[i].newer())
            out += newer[i].raw;
    return out;
}

std::optional<std::string> secretStub(const RingBlock& publicBlock) {
    if (!publicBlock.newer() || publicBlock.secret)
        return std::nullopt;
    auto packets = readPackets(publicBlock.raw);
    if (!packets)
        return std::nullopt;
    std::string out;
    for (const Packet& p : *packets) {
        if (p.tag == kTagPublicKey)
            out += packet(kTagSecretKey, p.body + kNoSecretPart);
        else if (p.tag == kTagPublicSubkey)
            out += packet(kTagSecretSubkey, p.body + kNoSecretPart);
        else if (p.tag != kTagTrust)
            out += p.raw;
    }
    return out;
}

std::string withSecretStubs(const std::vector<RingBlock>& ring,
                            const std::vector<std::string>& stubs) {
    std::string out;
    std::vector<const RingBlock*> held;
    for (const RingBlock& b : ring) {
        if (isStub(b))
            continue;
        out += b.raw;
        if (b.secret)
            held.push_back(&b);
    }
    for (const std::string& stub : stubs) {
        auto blocks = splitRing(stub);
        if (!blocks || blocks->empty() || !isStub(blocks->front()))
            continue;
        const std::string& body = blocks->front().keyBody;
        const std::string publicPart = body.substr(0, body.size() - kNoSecretPart.size());
        bool kept = false;
        for (const RingBlock* b : held)
            kept = kept || b->keyBody.compare(0, publicPart.size(), publicPart) == 0;
        if (!kept)
            out += stub;
    }
    return out;
}

} // namespace pgpengine
