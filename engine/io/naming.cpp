#include "engine/io/naming.h"

#include <cctype>
#include <strings.h>

namespace pgpengine {

namespace {
const char* const kExtensions[] = {".pgp", ".asc", ".sig"};
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dirName(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool hasPgpExtension(const std::string& name) {
    if (name.size() < 4)
        return false;
    for (const char* ext : kExtensions)
        if (strcasecmp(name.c_str() + name.size() - 4, ext) == 0)
            return baseName(name).size() > 4;
    return false;
}

bool hasAnyExtension(const std::string& name) {
    std::string base = baseName(name);
    auto dot = base.find_last_of('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < base.size();
}

std::string stripPgpExtension(const std::string& name) {
    return hasPgpExtension(name) ? name.substr(0, name.size() - 4) : name;
}

std::string outputName(const std::string& input, OutputKind kind) {
    const char* ext = kind == OutputKind::Cipher  ? ".pgp"
                      : kind == OutputKind::Armor ? ".asc"
                                                  : ".sig";
    return stripPgpExtension(input) + ext;
}

std::string plaintextName(const std::string& input) {
    if (hasPgpExtension(input))
        return stripPgpExtension(input);
    // Without a PGP extension the name would be the input's own: a name of
    // its own beside it, never one the message chose.
    return input + ".out";
}

std::optional<std::string> findInput(const std::string& name,
                                     const std::function<bool(const std::string&)>& exists) {
    if (exists(name))
        return name;
    if (hasPgpExtension(name))
        return std::nullopt;
    // PGP 2.x's order: armour first.
    for (const char* ext : {".asc", ".pgp", ".sig"})
        if (exists(name + ext))
            return name + ext;
    return std::nullopt;
}

std::string withDefaultExtension(const std::string& name, const char* extension) {
    return hasAnyExtension(name) ? name : name + extension;
}

std::string safeBaseName(const std::string& embedded) {
    std::string name = embedded;
    auto cut = name.find_last_of("/\\:");
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return "";
    // A hidden name (".profile", "..") could set up a program's start.
    if (name.empty() || name[0] == '.')
        return "";
    return name;
}

} // namespace pgpengine
