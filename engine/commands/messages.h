// PGP's fixed texts that more than one command says.
#pragma once

#include "engine/io/passphrase.h"

#include <string>

namespace pgpengine {
namespace messages {

inline constexpr const char* kBadPassphrase = kBadPassphraseMessage;
inline constexpr char kNoUserId[] = "\nNo user ID given.\n";
inline constexpr char kCannotRunGpg[] =
    "\nError: cannot run gpg. GnuPG (the Debian package gnupg) must be installed,\n"
    "and its program gpg reachable through PATH.\n";
inline constexpr char kSigningError[] = "\nSigning error.\n";
inline constexpr char kEncryptedFile[] =
    "\nFile is encrypted.  Secret key is required to read it. \n";
inline constexpr char kPlaintextFollows[] =
    "\n\nPlaintext message follows...\n------------------------------\n\n";
inline constexpr char kConventionalFile[] = "\nFile is conventionally encrypted.\n";
// Followed by what the key is not known to belong to.
inline constexpr char kUncertified[] =
    "\nWARNING:  Because this public key is not certified with a trusted\n"
    "signature, it is not known with high confidence that this public key\n"
    "actually belongs to";

// The names of what a command wrote, before the file's name.
inline constexpr char kArmorFile[] = "Transport armor file: ";
inline constexpr char kCiphertextFile[] = "Ciphertext file: ";
inline constexpr char kPlaintextFile[] = "Plaintext filename: ";
inline constexpr char kSignatureFile[] = "Signature file: ";
inline constexpr char kClearSignatureFile[] = "Clear signature file: ";

inline std::string fileMissing(const std::string& name) {
    return "\nFile '" + name + "' does not exist.\n";
}
inline constexpr char kArmorDamaged[] =
    "ERROR: Bad ASCII armor checksum or character: the armor is damaged.";
inline constexpr char kArmorCutOff[] =
    "ERROR: The ASCII armor ends before its END line: the file is cut off.";
inline constexpr char kArmorBadPart[] =
    "ERROR: The ASCII armor is not the first part of a split message, or its part\n"
    "header is not valid.";
// `why`: one of the three above.
inline std::string damagedArmor(const std::string& name, const char* why = kArmorDamaged) {
    return "\n" + std::string(why) + "\nError: Transport armor stripping failed for file " + name +
           "\n";
}
inline std::string cannotWrite(const std::string& name) {
    return "\nCannot write '" + name + "'.\n";
}
inline std::string notPureText(const std::string& name) {
    return "\nWarning: '" + name +
           "' is not a pure text file.\n"
           "File will be treated as binary data.\n";
}
inline std::string wiped(const std::string& name) {
    return "\nFile " + name + " wiped and deleted. \n";
}
inline std::string couldNotWipe(const std::string& name) {
    return "\nCould not wipe '" + name + "'.\n";
}

} // namespace messages
} // namespace pgpengine
