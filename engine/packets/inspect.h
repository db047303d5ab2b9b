// A file handed to pgp for reading: what it holds (encrypted, signed, a
// detached signature, keys) and a way to read its binary form with any
// armour removed. Only as much of the file is read as deciding takes.
#pragma once

#include "engine/packets/packets.h"
#include "engine/packets/source.h"

#include <memory>
#include <string>

namespace pgpengine {

// What the input file is.
struct InputFile {
    std::string path; // the file read: a block of the user's file may be a file of its own
    std::string name; // the file as the user named it, for messages and output names
    Content content = Content::Unknown;
    bool clearSigned = false;
    bool armored = false; // the OpenPGP bytes are in the file's first armour block
};

// What the file at `path` holds.
InputFile inspect(const std::string& path);

// The OpenPGP bytes of `in` (armour removed), read as a stream; nothing for
// clear-signed text.
std::unique_ptr<ByteSource> openBinary(const InputFile& in);

// Whether `in`, an encrypted file, is encrypted with a pass phrase only:
// session keys for pass phrases and none for a public key, or (as PGP 2.x
// wrote it) the encrypted data with no session key before it.
bool conventionallyEncrypted(const InputFile& in);

// Whether the armour of `in` decodes whole: radix-64 characters only and,
// where the block gives one, a matching checksum. True for binary files.
bool armorIntact(const InputFile& in);
// What is wrong with the armour of `in`: a wrong checksum or character, a
// block that ends before its END line, or a part header left unjoined (a
// later part alone, or "PART 01/00").
enum class ArmorDamage { None, Damaged, CutOff, BadPart };
ArmorDamage armorDamage(const InputFile& in);

// The OpenPGP bytes of `in` whole, for files that are read whole anyway
// (key files).
std::string readBinary(const InputFile& in);

} // namespace pgpengine
