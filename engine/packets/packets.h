// What OpenPGP data holds, and the signature packets of a signed message
// (inside compressed packets too: ZIP, ZLIB and BZIP2), read through the
// packet walker in bounded memory and time whatever the input.
#pragma once

#include "engine/packets/source.h"
#include "engine/packets/walker.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pgpengine {

enum PacketTag {
    kTagPublicKeyEncrypted = 1,
    kTagSignature = 2,
    kTagSymmetricKey = 3,
    kTagOnePassSignature = 4,
    kTagSecretKey = 5,
    kTagPublicKey = 6,
    kTagSecretSubkey = 7,
    kTagCompressed = 8,
    kTagEncrypted = 9,
    kTagLiteral = 11,
    kTagTrust = 12,
    kTagUserId = 13,
    kTagPublicSubkey = 14,
    kTagEncryptedProtected = 18,
};

// The packets at the top level of `data`, whole; nullopt when it is not
// OpenPGP.
std::optional<std::vector<Packet>> readPackets(const std::string& data);

// A packet of data held in memory, by its place there: the header from
// `start`, the body from `bodyStart` up to `end`.
struct PacketSpan {
    int tag = 0;
    size_t start = 0, bodyStart = 0, end = 0;
};

// The packets at the top level of `data` by place, without copying them,
// when each has a definite length (as every packet of a key ring has);
// nullopt when one has not, or where readPackets would give nullopt. Where
// it gives spans, readPackets gives the same packets, each `raw` the bytes
// from start to end and each `body` those from bodyStart.
std::optional<std::vector<PacketSpan>> definitePackets(const std::string& data);

enum class Content { Encrypted, SignedMessage, DetachedSignature, Literal, KeyFile, Unknown };

// What OpenPGP data holds. Only its first few megabytes (unpacked) are
// looked at; damaged data, and compressed packets nested deeper than any
// real message has them, are Unknown.
Content classify(ByteSource& data);
Content classify(const std::string& data);

// The packets of `data` with one of `tags` (inside compressed packets too),
// whole, in order, up to the encrypted data of an encrypted message; empty
// when the data is damaged or one of them is larger than any real packet of
// its kind. Reads all the data, in bounded memory.
std::vector<Packet> packetsTagged(ByteSource& data, const std::vector<int>& tags);

// Bytes in upper-case hexadecimal, as key IDs and fingerprints are written.
std::string upperHex(std::string_view bytes);

// The signature packets of a signed message, concatenated; empty when there
// are none or the data is damaged. Reads all the data, in bounded memory.
std::string signaturePackets(ByteSource& data);
std::string signaturePackets(const std::string& data);

} // namespace pgpengine
