// Key ring files (pubring.pgp, secring.pgp) as PGP 2.x keeps them: key
// blocks one after the other, each a key packet and what belongs to it, and
// in a public ring a trust packet after the key, each user ID and each
// signature. Blocks are handled as stored, byte for byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pgpengine {

struct RingBlock {
    std::string raw;     // the block's packets as stored
    std::string keyBody; // the body of its key packet; empty for packets before any key
    int version = 0;     // the key packet's version
    bool secret = false; // a secret key packet
    bool pgp2() const { return version == 2 || version == 3; }
    bool newer() const { return version >= 4; }
};

// The blocks of the binary ring `data`; nullopt when it is no ring.
std::optional<std::vector<RingBlock>> splitRing(const std::string& data);

// The public block in PGP 2.x's form: a one-byte trust packet after the key,
// each user ID and each signature. GnuPG writes them after signatures only,
// and two bytes long, and forgets PGP 2.x's values when it rewrites a block:
// each packet gets the trust packet it had in `before` (the same key's
// block when the run began, if there was one), else the first byte of the
// one GnuPG wrote, else "undefined", which PGP 2.x's key check settles. A
// block whose packets are those of `before` is `before`, byte for byte.
std::string withPgp2TrustPackets(const RingBlock& block, const RingBlock* before);

// `ring`'s blocks with its newer keys as `newer` holds them: PGP 2.x's
// blocks stay where and as they are, a newer block is replaced by the block
// of `newer` with the same key, dropped when `newer` has none, and the
// blocks of `newer` not yet placed follow at the end.
std::string mergeNewerKeys(const std::vector<RingBlock>& ring, const std::vector<RingBlock>& newer);

// A newer public key block in secret-key form with no secret part at all:
// each key and subkey packet becomes a secret one whose secret half is
// GnuPG's marker for "kept elsewhere"; user IDs and signatures stay.
// nullopt for a block that is not a newer public key.
std::optional<std::string> secretStub(const RingBlock& publicBlock);

// The secret ring `ring` with `stubs` (of secretStub) in place of the stubs
// it held: its other blocks stay as and where they are, and a stub is left
// out where the ring holds that key's secret part itself.
std::string withSecretStubs(const std::vector<RingBlock>& ring,
                            const std::vector<std::string>& stubs);

} // namespace pgpengine
