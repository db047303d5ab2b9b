#include "engine/packets/keyblocks.h"

#include "engine/packets/packets.h"

namespace pgpengine {

namespace {

// The modulus size of a version-2 or -3 key: its first MPI's bit count,
// after version, time, validity and algorithm.
int v3ModulusBits(const std::string& body) {
    if (body.size() < 10)
        return 0;
    return static_cast<unsigned char>(body[8]) << 8 | static_cast<unsigned char>(body[9]);
}
} // namespace

std::optional<SortedKeyBlocks> sortKeyBlocks(const std::string& data) {
    auto packets = readPackets(data);
    if (!packets)
        return std::nullopt;
    SortedKeyBlocks sorted;
    std::string* block = nullptr;
    for (const Packet& p : *packets) {
        if (p.tag == kTagPublicKey || p.tag == kTagSecretKey) {
            const bool old = !p.body.empty() && (p.body[0] == 2 || p.body[0] == 3);
            block = old ? &sorted.pgp2 : &sorted.newer;
            ++(old ? sorted.pgp2Keys : sorted.newerKeys);
            const int bits = old ? v3ModulusBits(p.body) : 0;
            if (bits > 0 && (sorted.pgp2Bits == 0 || bits < sorted.pgp2Bits))
                sorted.pgp2Bits = bits;
        }
        if (!block)
            return std::nullopt; // packets before the first key
        if (p.tag != kTagTrust)
            *block += p.raw;
    }
    return sorted;
}

} // namespace pgpengine
