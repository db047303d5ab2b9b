// PGP 2.x's file naming on Unix: only .pgp, .asc and .sig count as
// extensions; outputs get them added, decrypted files lose them.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pgpengine {

enum class OutputKind { Cipher, Armor, Signature };

bool hasPgpExtension(const std::string& name);
bool hasAnyExtension(const std::string& name); // a dot in the last path component
std::string stripPgpExtension(const std::string& name);

// The name an encryption or signing of `input` writes: letter.txt gives
// letter.txt.pgp, letter.asc gives letter.pgp.
std::string outputName(const std::string& input, OutputKind kind);

// The name a decryption of `input` writes: the input without its PGP
// extension, or the input's name with ".out" added when it has none (a saved
// mail "savedmail" gives "savedmail.out"). The name the message carries is
// used only when asked for (-p), through safeBaseName.
std::string plaintextName(const std::string& input);

// An input named without a PGP extension is looked up as given, then with
// .asc, .pgp and .sig added, in that order.
std::optional<std::string> findInput(const std::string& name,
                                     const std::function<bool(const std::string&)>& exists);

// Key files and rings named without an extension get one added.
std::string withDefaultExtension(const std::string& name, const char* extension);

// A sender's file name reduced to a plain name in the current directory, or
// empty when nothing safe is left ("/", control characters, a name that
// starts with a dot).
std::string safeBaseName(const std::string& embedded);

std::string baseName(const std::string& path);
std::string dirName(const std::string& path);

} // namespace pgpengine
