// Feeds any bytes to the readers of key rings: the packets found by place
// are the packet walker's, a ring's blocks hold its bytes, and every key read
// from a ring is whole; the same bytes as a trust database, and as a user
// ID, which reads back from a colon listing as userIdAsParsed says.

#include "engine/backend/gnupg2/colons.h"
#include "engine/backend/gnupg2/trustdb.h"
#include "engine/packets/keyblocks.h"
#include "engine/packets/packets.h"
#include "engine/packets/ringfile.h"
#include "engine/packets/ringkeys.h"

#include <cstdio>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pgpengine;

namespace {

void checkSpansAreTheWalkersPackets(const std::string& data) {
    auto spans = definitePackets(data);
    if (!spans)
        return;
    auto packets = readPackets(data);
    if (!packets || packets->size() != spans->size())
        std::abort();
    size_t at = 0;
    for (size_t i = 0; i < spans->size(); ++i) {
        const PacketSpan& s = (*spans)[i];
        const Packet& p = (*packets)[i];
        if (s.start != at || s.tag != p.tag || data.substr(s.start, s.end - s.start) != p.raw ||
            data.substr(s.bodyStart, s.end - s.bodyStart) != p.body)
            std::abort();
        at = s.end;
    }
    if (at != data.size())
        std::abort();
}

void checkBlocksHoldTheRing(const std::string& data) {
    auto blocks = splitRing(data);
    if (!blocks)
        return;
    std::string joined;
    for (const RingBlock& b : *blocks)
        joined += b.raw;
    if (definitePackets(data) && joined != data)
        std::abort();
    // A ring merged with itself is itself, as far as its newer keys go.
    mergeNewerKeys(*blocks, *blocks);
    sortKeyBlocks(data);
}

void checkRingKeys(const std::string& data) {
    auto keys = readRingKeys(data);
    if (!keys)
        return;
    for (const RingKey& k : *keys) {
        if (k.fingerprint.size() != 40 || k.bits <= 0 || k.created < 0)
            std::abort();
        for (char c : k.fingerprint)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
                std::abort();
    }
}

// `bytes` escaped as gpg writes a user ID in its colon listing.
std::string colonEscaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        const char* named = c == 0      ? "\\0"
                            : c == '\b' ? "\\b"
                            : c == '\n' ? "\\n"
                            : c == '\v' ? "\\v"
                            : c == '\f' ? "\\f"
                            : c == '\r' ? "\\r"
                                        : nullptr;
        if (named) {
            out += named;
        } else if (c < 0x20 || c == 0x7f || c == ':' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void checkUserIdReadsBack(const std::string& bytes) {
    auto keys = parseKeyList(
        "pub:u:255:22:0123456789ABCDEF:1::::::scESC:\nuid:u::::::::" + colonEscaped(bytes) + ":\n");
    if (keys.size() != 1 || keys[0].userIds.size() != 1 ||
        keys[0].userIds[0].text != userIdAsParsed(bytes))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    checkSpansAreTheWalkersPackets(data);
    checkBlocksHoldTheRing(data);
    checkRingKeys(data);
    checkUserIdReadsBack(data.substr(0, 256));
    if (auto disabled = disabledKeysIn(data))
        for (const std::string& fpr : *disabled)
            if (fpr.size() != 40)
                std::abort();
    return 0;
}
